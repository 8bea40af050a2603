// Routes as (method, pattern, how to rebuild the arguments); patterns are path segments
// where ":" stands for one id. The builders mirror api/remote/remote_operations_*.cpp.
#include "hub/hub_routes.h"

#include <functional>

namespace zelmora::hub {
namespace {

using Json = nlohmann::ordered_json;

// What a route's builder reads to make its arguments. The ids are owned, but query and body are
// references to the caller's objects, so a Parts must not outlive the routeOf call that makes it.
struct Parts {
  std::vector<std::string> ids;  // the ":" segments, in order
  const RouteQuery& query;
  const Json& body;

  // at() throws when the pattern has too few ":" segments. match() yields one id per ":", so a
  // builder may ask only for as many ids as its own pattern holds.
  Json id(std::size_t i = 0) const { return ids.at(i); }
  // A query value, or null when absent.
  Json q(const char* key) const {
    // A key present with an empty value gives "", not null, so filterOf and itemSearch pass it on
    // instead of leaving it out.
    auto it = query.find(key);
    return it == query.end() ? Json() : Json(it->second);
  }
  // A query value that the client wrote from a number.
  Json number(const char* key) const {
    Json v = q(key);
    if (!v.is_string()) return v;
    const std::string& s = v.get_ref<const std::string&>();
    // Only plain digits become a number: "25" gives 25, while "-1", "2.5", "" and a 16-digit value
    // stay text for the operation to judge. Fifteen digits always fit a long long, so stoll cannot
    // throw here.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 15) return v;
    return std::stoll(s);
  }
  // A missing key, an explicit null and a body that is not an object all come out as null.
  // Positional arguments therefore keep their places when a field is left out.
  Json field(const char* key) const {
    if (!body.is_object()) return Json();
    auto it = body.find(key);
    return it == body.end() ? Json() : *it;
  }
  // A body that is not an object (a list, a bare text) becomes null, so an operation given a
  // record sees either an object or null.
  Json record() const { return body.is_object() ? body : Json(); }
};

// A record of the present query pairs among `keys` (numbers for `limit`).
Json filterOf(const Parts& p, std::initializer_list<const char*> keys) {
  // Starts as an object so that a request without filters still passes {} and not null. For
  // "?limit=20&q=sol" with both keys listed, the result is {"limit":20,"q":"sol"}; `offset` is
  // read as a number as well.
  Json out = Json::object();
  for (const char* key : keys) {
    Json v = std::string_view(key) == "limit" || std::string_view(key) == "offset" ? p.number(key) : p.q(key);
    if (!v.is_null()) out[key] = v;
  }
  return out;
}

using Build = std::function<Json(const Parts&)>;

// One row of the table. The array that args returns is positional, so its order has to agree with
// the parameters of the named operation.
struct Route {
  const char* method;
  const char* pattern;
  const char* operation;
  Build args;
};

// The shared builders for the common shapes. Json::array is spelled out because a plain braced
// list can be read by the library as an object when its elements look like key and value pairs.
Json none(const Parts&) { return Json::array(); }
Json idOnly(const Parts& p) { return Json::array({p.id()}); }
Json bodyOnly(const Parts& p) { return Json::array({p.record()}); }
Json idAndBody(const Parts& p) { return Json::array({p.id(), p.record()}); }

// Serves both /items and /item-count, so a list and its count read the same filters from the same
// query. Absent keys are left out of the record.
Json itemSearch(const Parts& p) {
  Json s = Json::object();
  for (const char* key : {"q", "categoryId", "sucursalId", "sort", "after"}) {
    if (Json v = p.q(key); !v.is_null()) s[key] = v;
  }
  if (Json v = p.number("limit"); !v.is_null()) s["limit"] = v;
  if (Json v = p.q("plantillas"); v.is_string()) {
    Json list = Json::array();
    const std::string& text = v.get_ref<const std::string&>();
    std::size_t start = 0;
    // Splits on commas and drops empty parts: "a,,b," gives ["a","b"]. The <= lets start stand at
    // the end of the text after a final comma, where substr still gives an empty part. An empty
    // value yields an empty list, which differs from the key being absent.
    while (start <= text.size()) {
      const std::size_t comma = text.find(',', start);
      const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!part.empty()) list.push_back(part);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    s["plantillas"] = list;
  }
  // Only the exact text "1" sets the flag; any other value leaves it out, as if it had not been
  // sent.
  if (p.q("stocked") == Json("1")) s["stocked"] = true;
  return Json::array({s});
}

// One PATCH /opticas/current body names one setting.
const std::vector<std::pair<const char*, const char*>>& opticaSettings() {
  // routeOf tries these in order, so the order decides when a body names several:
  // {"ruc":"1","email":"x"} matches email first and calls setOpticaEmail.
  static const std::vector<std::pair<const char*, const char*>> list = {
      {"nombre", "setOpticaNombre"},
      {"email", "setOpticaEmail"},
      {"telefono", "setOpticaTelefono"},
      {"ruc", "setOpticaRuc"},
      {"allow_undo", "setAllowUndo"},
      {"allow_anular_cobro", "setAllowAnularCobro"},
      {"allow_precio_compra", "setAllowPrecioCompra"},
      {"require_pin", "setRequirePin"}};
  return list;
}

// Built once, on first use. routeOf takes the first row whose method and shape fit, so a fixed
// segment must come before a ":" in the same place for the same method. The counts have paths of
// their own (/item-count, /cliente-count) because /items/: and /clientes/: would take a second
// segment as an id.
const std::vector<Route>& routes() {
  static const std::vector<Route> table = {
      // Branches (GET /sucursales is the service's own).
      {"POST", "/sucursales", "createSucursal", [](const Parts& p) { return Json::array({p.field("nombre")}); }},
      {"PATCH", "/sucursales/:", "updateSucursal",
       [](const Parts& p) { return Json::array({p.id(), p.field("nombre")}); }},
      {"DELETE", "/sucursales/:", "deleteSucursal", idOnly},
      {"PUT", "/sucursales/:/contacto", "updateSucursalContacto",
       [](const Parts& p) { return Json::array({p.id(), p.body}); }},
      // Catalog.
      {"GET", "/categories", "listCategories", none},
      {"GET", "/categories/:", "getCategory", idOnly},
      {"POST", "/categories", "createCategory",
       [](const Parts& p) { return Json::array({p.field("nombre"), p.field("plantilla")}); }},
      {"PATCH", "/categories/:", "updateCategory", idAndBody},
      {"DELETE", "/categories/:", "deleteCategory", idOnly},
      {"GET", "/proveedores", "listProveedores", none},
      {"POST", "/proveedores", "createProveedor",
       [](const Parts& p) { return Json::array({p.field("nombre"), p.field("telefono"), p.field("notas")}); }},
      {"PATCH", "/proveedores/:", "updateProveedor", idAndBody},
      {"DELETE", "/proveedores/:", "deleteProveedor", idOnly},
      {"GET", "/marcas", "listMarcas", none},
      {"POST", "/marcas", "createMarca", [](const Parts& p) { return Json::array({p.field("nombre")}); }},
      {"PATCH", "/marcas/:", "updateMarca", idAndBody},
      {"DELETE", "/marcas/:", "deleteMarca", idOnly},
      {"GET", "/items", "searchItems", itemSearch},
      {"GET", "/item-count", "countItems", itemSearch},
      {"GET", "/items/:", "getItem", [](const Parts& p) { return Json::array({p.id(), p.q("sucursalId")}); }},
      {"POST", "/items", "createItem", bodyOnly},
      {"PATCH", "/items/:", "updateItem", idAndBody},
      {"DELETE", "/items/:", "deleteItem", idOnly},
      {"POST", "/movements/salida", "postSalidaVenta",
       [](const Parts& p) {
         // Left-out fields hold their place as null: {"itemId":"i1","qty":2} gives
         // ["i1",2,null,null].
         return Json::array({p.field("itemId"), p.field("qty"), p.field("referencia"), p.field("sucursalId")});
       }},
      {"POST", "/movements", "postMovement", bodyOnly},
      {"POST", "/movements/:/undo", "undoMovement", idOnly},
      {"GET", "/movements", "listMovements",
       [](const Parts& p) { return Json::array({filterOf(p, {"limit", "tipo", "from", "to", "q", "id"})}); }},
      {"GET", "/alertas", "getAlertas", none},
      {"POST", "/inventario/ajustes", "postInventarioAjustes",
       [](const Parts& p) { return Json::array({p.field("counts")}); }},
      // Patients, sales, payments, lab orders.
      {"POST", "/clientes", "createCliente",
       [](const Parts& p) {
         // The order is that of the operation's parameters, with notas ahead of dni, so a new
         // field cannot be slipped in between without moving the others.
         return Json::array({p.field("nombre"), p.field("apellido"), p.field("telefono"), p.field("notas"),
                             p.field("dni"), p.field("fechaNacimiento")});
       }},
      {"GET", "/clientes", "searchClientes",
       [](const Parts& p) { return Json::array({p.q("q"), p.number("limit"), p.number("offset")}); }},
      {"GET", "/cliente-count", "countClientes", [](const Parts& p) { return Json::array({p.q("q")}); }},
      {"GET", "/clientes/:", "getCliente", idOnly},
      {"PATCH", "/clientes/:", "updateCliente", idAndBody},
      {"GET", "/clientes/:/gafas", "listGafasForCliente", idOnly},
      {"GET", "/historial", "searchHistorial",
       [](const Parts& p) { return Json::array({p.q("q"), filterOf(p, {"limit", "from", "to", "cobro", "offset"})}); }},
      {"GET", "/historial-count", "countHistorial",
       [](const Parts& p) { return Json::array({p.q("q"), filterOf(p, {"from", "to", "cobro"})}); }},
      {"GET", "/gafas/:", "getGafa", idOnly},
      {"POST", "/gafas", "createGafa", bodyOnly},
      {"PATCH", "/gafas/:", "updateGafa", idAndBody},
      {"POST", "/gafas/:/undo", "undoGafa", idOnly},
      {"POST", "/gafas/:/cobros", "createCobro", idAndBody},
      {"POST", "/gafas/:/cobros/:/anular", "anularCobro",
       [](const Parts& p) { return Json::array({p.id(0), p.id(1)}); }},
      {"GET", "/encargos", "listEncargos", [](const Parts& p) { return Json::array({p.q("status")}); }},
      {"POST", "/encargos", "createEncargo",
       [](const Parts& p) {
         return Json::array({p.field("ticket"), p.field("notas"), p.field("gafaId"), p.field("detalles")});
       }},
      {"PATCH", "/encargos/:", "updateEncargo", idAndBody},
      {"GET", "/encargos/atrasados", "listEncargosAtrasados",
       [](const Parts& p) { return Json::array({p.q("sucursal")}); }},
      {"POST", "/encargos/:/advance", "advanceEncargo", idOnly},
      {"POST", "/encargos/:/back", "stepBackEncargo", idOnly},
      // The cash of a branch's day.
      {"GET", "/caja", "getCaja", [](const Parts& p) { return Json::array({filterOf(p, {"sucursalId", "dia"})}); }},
      {"GET", "/caja/cierres", "listCierresCaja",
       [](const Parts& p) { return Json::array({filterOf(p, {"sucursalId"})}); }},
      {"POST", "/caja/cierres", "cerrarCaja", bodyOnly},
      {"POST", "/caja/cierres/:/reabrir", "reabrirCierreCaja", idOnly},
      // Staff, PIN, elevation, activity.
      {"GET", "/staff", "listStaff",
       [](const Parts& p) {
         // The options record is always passed, as {} when inactive staff were not asked for with
         // "1".
         Json options = Json::object();
         if (p.q("includeInactive") == Json("1")) options["includeInactive"] = true;
         return Json::array({options});
       }},
      {"POST", "/staff", "createStaff", bodyOnly},
      {"PATCH", "/staff/:", "patchStaff", idAndBody},
      {"DELETE", "/staff/:", "deleteStaff", idOnly},
      {"POST", "/auth/pin", "setOwnPin", [](const Parts& p) { return Json::array({p.field("pin"), p.field("currentPin")}); }},
      {"POST", "/auth/elevate", "elevate",
       [](const Parts& p) { return Json::array({p.field("staffId"), p.field("pin")}); }},
      {"POST", "/auth/bloquear", "bloquear", none},
      {"GET", "/audit", "listAudit",
       [](const Parts& p) { return Json::array({filterOf(p, {"limit", "q", "kind", "from", "to"})}); }},
      // Reports.
      {"GET", "/reportes/:", "getReporte",
       [](const Parts& p) { return Json::array({p.id(), filterOf(p, {"desde", "hasta", "sucursalId", "agrupar"})}); }},
      {"GET", "/reportes/:/csv", "exportReporteCsv",
       [](const Parts& p) { return Json::array({p.id(), filterOf(p, {"desde", "hasta", "sucursalId", "agrupar"})}); }},
  };
  return table;
}

// Starts after the leading slash, which both callers check first; without one the first character
// would be lost. "/items/5" gives ["items","5"], "/items/" gives ["items",""] and "/" gives [""].
std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    out.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// The ids of `path` when it has the shape of `pattern`.
std::optional<std::vector<std::string>> match(std::string_view pattern, const std::vector<std::string>& path) {
  const std::vector<std::string> want = segments(pattern);
  if (want.size() != path.size()) return std::nullopt;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == ":") {
      // Keeps "/items/" from reaching getItem or deleteItem with an empty id.
      if (path[i].empty()) return std::nullopt;
      ids.push_back(path[i]);
    } else if (want[i] != path[i]) {
      return std::nullopt;
    }
  }
  return ids;
}

}  // namespace

// Turns a request into an operation name and its argument array, or nothing when no route fits.
// Values are not validated here: a missing or mistyped field travels on to the operation.
std::optional<RoutedCall> routeOf(std::string_view method, std::string_view path, const RouteQuery& query,
                                  const Json& body) {
  if (path.empty() || path[0] != '/') return std::nullopt;
  if (method == "PATCH" && path == "/opticas/current") {
    // One setting per request, as the client sends it.
    for (const auto& [key, operation] : opticaSettings()) {
      // contains() is also true for an explicit null, so {"email":null} is passed on as [null].
      if (body.is_object() && body.contains(key)) return RoutedCall{operation, Json::array({body[key]})};
    }
    return std::nullopt;
  }
  const std::vector<std::string> parts = segments(path);
  for (const Route& route : routes()) {
    if (method != route.method) continue;
    if (auto ids = match(route.pattern, parts)) {
      // The ids are moved out of the match, which is not used again. The arguments are built at
      // once, while query and body are still alive.
      const Parts p{std::move(*ids), query, body};
      return RoutedCall{route.operation, route.args(p)};
    }
  }
  return std::nullopt;
}

// Ignores the method, so a caller can tell an unknown path from a known one asked with a method it
// lacks: routeOf finds nothing for DELETE /caja, yet this is true for /caja.
bool isRoutedPath(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path == "/opticas/current") return true;  // the settings, one per PATCH
  const std::vector<std::string> parts = segments(path);
  for (const Route& route : routes()) {
    if (match(route.pattern, parts)) return true;
  }
  return false;
}

}  // namespace zelmora::hub
