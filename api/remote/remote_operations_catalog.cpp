// Catalog, stock and count operations of the remote backend. Their results are used as
// the service sends them.
#include "api/remote/remote_operations.h"

#include "services/inventario.h"

namespace zelmora::api::remote {
namespace {

using namespace ops;

// Fills the table with handlers that turn positional arguments into one service request through
// RemoteBackend::send and return its payload, or null where the answer is dropped. The factory
// functions build the plain get, patch, delete and post handlers; lambdas cover operations whose
// body or query needs more work. List and count reads pass a key as send's fourth argument, which
// lets the offline cache hold their answer; writes and single-record reads pass none. Item search
// and count both use itemQuery, so URL and key come from the same text. Checked arguments are read
// before send runs, so a wrong one stops the operation without a request.
RemoteBackend::Handler cachedGet(std::string path, std::string key) {
  return [path, key](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return payloadOrNull(b.send("GET", path, std::nullopt, key, ctx));
  };
}

// PATCH <base>/{id} with the patch; DELETE <base>/{id}; GET <base>/{id} uncached.
RemoteBackend::Handler patchById(std::string op, std::string base) {
  // The strings are captured by value because the handler stays in the table long after this call
  // has returned.
  return [op, base](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // The id is read in its own statement so that a bad first argument is the one reported, even
    // when the patch is wrong too.
    std::string id = text(args, 0, op);
    return payloadOrNull(
        b.send("PATCH", base + "/" + pathSegment(id), record(args, 1, op), std::nullopt, ctx));
  };
}
RemoteBackend::Handler deleteById(std::string op, std::string base) {
  // The answer is dropped and null returned, so a failed delete reaches the caller only as an
  // exception out of send.
  return [op, base](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    b.send("DELETE", base + "/" + pathSegment(text(args, 0, op)), std::nullopt, std::nullopt, ctx);
    return Json();
  };
}
RemoteBackend::Handler postRecord(std::string op, std::string path) {
  // Argument 0 is the whole body: its fields are not looked at here, only that it is an object or
  // null.
  return [op, path](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return payloadOrNull(b.send("POST", path, record(args, 0, op), std::nullopt, ctx));
  };
}

// The item search query, in the service's order; "all" and empty lists mean no filter.
std::string itemQuery(const Json& search) {
  // Setting "all" to null makes it the same as a missing categoryId, so both searches give the
  // same query and share one cache key.
  Json category = field(search, "categoryId");
  if (category == Json("all")) category = Json();
  Json plantillas = field(search, "plantillas");
  Json joined;
  // Anything but an array leaves joined null. An empty array gives "", so this relies on
  // buildQuery leaving out empty text as well as null.
  if (plantillas.is_array()) {
    std::string list;
    for (const auto& p : plantillas) {
      // The comma goes before an element once the list has text: ["a","b"] becomes "a,b", with
      // none at either end.
      if (!list.empty()) list += ',';
      list += queryText(p);
    }
    joined = list;
  }
  // Only a real boolean true sends stocked=1. False, a missing value, the number 1 or the text
  // "true" all leave the filter out, so false does not ask for items without stock.
  Json stocked = field(search, "stocked");
  // The order of the pairs is also part of the cache key: moving one would make answers stored
  // under the old text unreachable.
  return buildQuery({{"q", field(search, "q")},
                     {"categoryId", category},
                     {"plantillas", joined},
                     {"limit", field(search, "limit")},
                     {"sucursalId", field(search, "sucursalId")},
                     {"stocked", stocked.is_boolean() && stocked.get<bool>() ? Json("1") : Json()},
                     {"sort", field(search, "sort")},
                     {"after", field(search, "after")}});
}

// Path and key are built from one query text: q "sol" with limit 20 asks for
// "/items?q=sol&limit=20" under the key "items:q=sol&limit=20". With no filter they are "/items"
// and "items:".
Json searchItems(RemoteBackend& b, const Json& search, const CallContext& ctx) {
  std::string query = itemQuery(search);
  return payloadOrNull(
      b.send("GET", "/items" + query, std::nullopt, "items:" + withoutMark(query), ctx));
}

}  // namespace

// Exposed for the tests of the query rules.
std::string itemSearchQuery(const Json& search) { return itemQuery(search); }

// Only stores handlers; nothing is sent until one is called with its backend, arguments and
// context. The name repeated inside a handler is the one reported for a wrong argument, so it has
// to match the table key.
void addRemoteCatalogOperations(RemoteTable& t) {
  t["listCategories"] = cachedGet("/categories", "categories");
  t["getCategory"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return payloadOrNull(b.send("GET", "/categories/" + pathSegment(text(args, 0, "getCategory")),
                                std::nullopt, std::nullopt, ctx));
  };
  // Only the name must be text. A null or missing plantilla is left out by body, so the service
  // sees no such field rather than a null one.
  t["createCategory"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return payloadOrNull(
        b.send("POST", "/categories",
               body({{"nombre", text(args, 0, "createCategory")}, {"plantilla", any(args, 1)}}),
               std::nullopt, ctx));
  };
  t["updateCategory"] = patchById("updateCategory", "/categories");
  t["deleteCategory"] = deleteById("deleteCategory", "/categories");

  t["listProveedores"] = cachedGet("/proveedores", "proveedores");
  t["createProveedor"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return payloadOrNull(b.send("POST", "/proveedores",
                                body({{"nombre", text(args, 0, "createProveedor")},
                                      {"telefono", any(args, 1)},
                                      {"notas", any(args, 2)}}),
                                std::nullopt, ctx));
  };
  t["updateProveedor"] = patchById("updateProveedor", "/proveedores");
  t["deleteProveedor"] = deleteById("deleteProveedor", "/proveedores");

  t["listMarcas"] = cachedGet("/marcas", "marcas");
  t["createMarca"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return payloadOrNull(b.send("POST", "/marcas", body({{"nombre", text(args, 0, "createMarca")}}),
                                std::nullopt, ctx));
  };
  t["updateMarca"] = patchById("updateMarca", "/marcas");
  t["deleteMarca"] = deleteById("deleteMarca", "/marcas");

  // A missing argument is read as null, and field gives null for each filter of a null record, so
  // calling this with nothing is an unfiltered search.
  t["searchItems"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return searchItems(b, record(args, 0, "searchItems"), ctx);
  };
  // Takes the same filters as searchItems but under its own prefix, so a count and a list for the
  // same query do not overwrite each other in the cache.
  t["countItems"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    const std::string query = itemQuery(record(args, 0, "countItems"));
    return payloadOrNull(
        b.send("GET", "/item-count" + query, std::nullopt, "item-count:" + withoutMark(query), ctx));
  };
  t["getItem"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string path = "/items/" + pathSegment(text(args, 0, "getItem"));
    auto sucursal = optionalText(args, 1, "getItem");
    // An empty branch id counts as none given, so the path stays without a query.
    if (sucursal && !sucursal->empty()) path += "?sucursalId=" + pathSegment(*sucursal);
    return payloadOrNull(b.send("GET", path, std::nullopt, std::nullopt, ctx));
  };
  t["createItem"] = postRecord("createItem", "/items");
  t["updateItem"] = patchById("updateItem", "/items");
  t["deleteItem"] = deleteById("deleteItem", "/items");

  t["postMovement"] = postRecord("postMovement", "/movements");
  // Only itemId is checked here. The quantity, reference and branch go on as given, and those that
  // are null are left out.
  t["postSalidaVenta"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return payloadOrNull(b.send("POST", "/movements/salida",
                                body({{"itemId", text(args, 0, "postSalidaVenta")},
                                      {"qty", any(args, 1)},
                                      {"referencia", any(args, 2)},
                                      {"sucursalId", any(args, 3)}}),
                                std::nullopt, ctx));
  };
  t["undoMovement"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    b.send("POST", "/movements/" + pathSegment(text(args, 0, "undoMovement")) + "/undo",
           std::nullopt, std::nullopt, ctx);
    return Json();
  };
  // Unlike the item keys, this one keeps the "?" of the query: limit 5 is stored under
  // "movements:?limit=5".
  t["listMovements"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json filter = record(args, 0, "listMovements");
    std::string query = buildQuery({{"limit", field(filter, "limit")},
                                    {"tipo", field(filter, "tipo")},
                                    {"from", field(filter, "from")},
                                    {"to", field(filter, "to")},
                                    {"q", field(filter, "q")},
                                    {"id", field(filter, "id")}});
    return payloadOrNull(
        b.send("GET", "/movements" + query, std::nullopt, "movements:" + query, ctx));
  };
  t["getAlertas"] = cachedGet("/alertas", "alertas");
  t["postInventarioAjustes"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json counts = any(args, 0);
    // A missing argument is null and so is refused too. An empty list passes and is sent as
    // {"counts":[]}, because body leaves out null values only.
    if (!counts.is_array()) {
      logArgumentProblem("postInventarioAjustes", "argumento 1: se esperaba una lista");
      throw invalidArguments("postInventarioAjustes");
    }
    return payloadOrNull(
        b.send("POST", "/inventario/ajustes", body({{"counts", counts}}), std::nullopt, ctx));
  };
  // Ignores its arguments and goes through searchItems with a fixed filter. Its limit and
  // stocked=1 are part of the key, which keeps the entry apart from searches with other filters.
  t["listAllItemsForCount"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    Json search = Json::object();
    search["limit"] = ::zelmora::services::kCountLimit;  // every item, as the local count
    search["stocked"] = true;
    return searchItems(b, search, ctx);
  };
}

}  // namespace zelmora::api::remote
