// The remote operation table: requests it sends, what it stores, how results are mapped.
#include "api/remote/remote_backend.h"

#include <gtest/gtest.h>

#include "api/operation_names.h"
#include "api/remote/testing/remote_fixture.h"
#include "domain/errors.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::api::remote {
namespace {

using ::zelmora::matchers::RaisesApiError;

using testing::RemoteTest;

// Gives this suite its own name in the test output; the `service` and `store` its tests use come
// from the base fixture.
class RemoteBackendTest : public RemoteTest {};

TEST_F(RemoteBackendTest, HoldsExactlyTheOperationNames) {
  // The loop proves that no name is missing from the table; the two checks after it sample the
  // other side, where `has` is false and `call` throws instead of returning null.
  for (auto name : operationNames()) EXPECT_TRUE(backend().has(name)) << name;
  EXPECT_FALSE(backend().has("store.get"));
  EXPECT_THROW(call("borrarTodo"), domain::ApiError);
  EXPECT_TRUE(backend().isRemote());
}

TEST_F(RemoteBackendTest, LoginClearsTheOldSessionStoresTheNewOneAndKeepsTheTokenInside) {
  // Leaves something behind under each kind of key a login has to clear: token, shop, branch, the
  // current staff member of a shop and a cached answer.
  store->set(kKeySession, "old");
  store->set(kKeyActiveOptica, "op-old");
  store->set(kKeyActiveSucursal, "su-old");
  store->set(std::string(kKeyCurrentStaffPrefix) + "op-old", "s1");
  store->set(std::string(kKeyCachePrefix) + "marcas", "[]");
  service.answerJson(
      "POST", "/auth/login", 200,
      {{"data", {{"token", "tok-new"}, {"activeOpticaId", "op-7"}, {"user", {{"id", "u"}}}}}});
  Json answer = call("login", Json::array({"ana@optica.pe", "secreto"}));
  // Both the "data" wrapper and the token are gone from what the caller gets; the token is looked
  // for in the store further down.
  EXPECT_EQ(answer, Json::parse(R"({"activeOpticaId":"op-7","user":{"id":"u"}})"));
  auto sent = service.last();
  EXPECT_EQ(sent.body, R"({"email":"ana@optica.pe","password":"secreto"})");
  EXPECT_FALSE(sent.has("Authorization"));  // the old token was gone before the request
  EXPECT_EQ(store->get(kKeySession), std::optional<std::string>("tok-new"));
  EXPECT_EQ(store->get(kKeyActiveOptica), std::optional<std::string>("op-7"));
  // The answer names no branch, so the old one must go: it belonged to "op-old" and would be wrong
  // beside "op-7".
  EXPECT_FALSE(store->get(kKeyActiveSucursal));
  // The staff key ends in the old shop's id, so it is found by prefix; clearing just the key of
  // the new shop would leave it behind.
  EXPECT_TRUE(store->keysWithPrefix(kKeyCurrentStaffPrefix).empty());
  EXPECT_TRUE(store->keysWithPrefix(kKeyCachePrefix).empty());
}

TEST_F(RemoteBackendTest, FailedLoginLeavesTheSessionCleared) {
  signIn();
  service.answer("POST", "/auth/login", 401, R"({"error":"Credenciales inválidas"})");
  // The status and the service's own "error" text both reach the caller.
  EXPECT_THAT([&] { call("login", Json::array({"a@b.pe", "x"})); }, RaisesApiError(401, "Credenciales inválidas"));
  // The old session is cleared before the request goes out and is not put back on a refusal, so a
  // failed login ends signed out, even for someone who was signed in before.
  EXPECT_FALSE(store->get(kKeySession));
  EXPECT_FALSE(store->get(kKeyActiveOptica));
}

TEST_F(RemoteBackendTest, LogoutClearsEverythingEvenWhenTheServiceFails) {
  signIn();
  store->set(std::string(kKeyCachePrefix) + "me", "{}");
  service.answer("POST", "/auth/logout", 500, "");
  // The 500 is swallowed: the caller gets null, as there is nothing to do about it on a page that
  // is signing out.
  EXPECT_TRUE(call("logout").is_null());
  // The token was still attached to the logout request, so clearing the store has to come after
  // sending. Clearing first would leave the service unable to tell whose session ends.
  EXPECT_EQ(service.last().header("Authorization"), "Bearer tok-123");
  EXPECT_FALSE(store->get(kKeySession));
  EXPECT_FALSE(store->get(kKeyActiveSucursal));
  EXPECT_TRUE(store->keysWithPrefix(kKeyCachePrefix).empty());
}

TEST_F(RemoteBackendTest, SelectOpticaStoresItFirstThenTheFirstBranch) {
  signIn("op-1", "su-old");
  // The list comes inside "data" here and bare in the second half of the test; both forms must be
  // read.
  service.answerJson("GET", "/sucursales", 200, {{"data", {{{"id", "su-a"}}, {{"id", "su-b"}}}}});
  call("selectOptica", Json::array({"op-2"}));
  auto sent = service.last();
  // The branches are asked for under the new shop's id. With the old header the service would list
  // the branches of "op-1", and one of them would be stored beside "op-2".
  EXPECT_EQ(sent.header("X-Optica-Id"), "op-2");
  EXPECT_EQ(store->get(kKeyActiveOptica), std::optional<std::string>("op-2"));
  EXPECT_EQ(store->get(kKeyActiveSucursal), std::optional<std::string>("su-a"));
  // The cache key carries the shop id, so the branch lists of two shops do not overwrite each
  // other.
  EXPECT_TRUE(cached("sucursales:op-2"));

  // No branch: the old one stays.
  service.answerJson("GET", "/sucursales", 200, Json::array());
  call("selectOptica", Json::array({"op-3"}));
  EXPECT_EQ(store->get(kKeyActiveSucursal), std::optional<std::string>("su-a"));
}

TEST_F(RemoteBackendTest, ARefusedSelectOpticaLeavesTheStoredShopAsItWas) {
  signIn("op-1", "su-1");
  service.answer("GET", "/sucursales", 403, R"({"error":"Sin acceso a esta óptica"})");
  EXPECT_THAT([&] { call("selectOptica", Json::array({"op-2"})); }, RaisesApiError(403, "Sin acceso a esta óptica"));
  // Shows that the refusal was for the new shop, so the unchanged ids below are not just the
  // result of asking for the old one.
  EXPECT_EQ(service.last().header("X-Optica-Id"), "op-2");
  // Shop and branch change together or not at all: a new shop with the old branch would send later
  // requests to a pair that does not match.
  EXPECT_EQ(store->get(kKeyActiveOptica), std::optional<std::string>("op-1"));
  EXPECT_EQ(store->get(kKeyActiveSucursal), std::optional<std::string>("su-1"));
  // The next request goes to the shop the page still shows.
  service.answerJson("GET", "/marcas", 200, Json::array());
  call("listMarcas");
  EXPECT_EQ(service.last().header("X-Optica-Id"), "op-1");
}

TEST_F(RemoteBackendTest, ResolveActiveSucursalPrefersTheStoredBranch) {
  signIn("op-1", "su-b");
  service.answerJson("GET", "/sucursales", 200, {{{"id", "su-a"}}, {{"id", "su-b"}}});
  // "su-b" is second in the list, so an implementation that just took the first branch would fail
  // here.
  EXPECT_EQ(call("resolveActiveSucursal")["id"], "su-b");
  store->set(kKeyActiveSucursal, "su-gone");
  // A stored branch that is no longer in the list gives way to the first one, and that choice is
  // written back to the store.
  EXPECT_EQ(call("resolveActiveSucursal")["id"], "su-a");
  EXPECT_EQ(store->get(kKeyActiveSucursal), std::optional<std::string>("su-a"));
  service.answerJson("GET", "/sucursales", 200, Json::array());
  EXPECT_TRUE(call("resolveActiveSucursal").is_null());
}

TEST_F(RemoteBackendTest, CompleteSetupCreatesTheOpticaAndStoresBothIds) {
  // Starts with blank shop and branch ids, so the ids checked at the end must come from the
  // answer.
  signIn("", "");
  service.answerJson(
      "POST", "/opticas", 200,
      {{"optica", {{"id", "op-n"}}}, {"sucursal", {{"id", "su-n"}, {"nombre", "Centro"}}}});
  Json result =
      call("completeSetup",
           Json::array(
               {{{"opticaNombre", "Visión"}, {"sucursalNombre", "Centro"}, {"withDemo", false}}}));
  // The caller gets the branch alone; the new shop's id is seen only in the store.
  EXPECT_EQ(result, Json::parse(R"({"id":"su-n","nombre":"Centro"})"));
  // The argument `opticaNombre` travels as `nombre`, while the other two keep their names.
  EXPECT_EQ(service.last().body,
            R"({"nombre":"Visión","sucursalNombre":"Centro","withDemo":false})");
  EXPECT_EQ(store->get(kKeyActiveOptica), std::optional<std::string>("op-n"));
  EXPECT_EQ(store->get(kKeyActiveSucursal), std::optional<std::string>("su-n"));
}

TEST_F(RemoteBackendTest, OpticaSettingsReadFromMeAndWriteToTheCurrentOptica) {
  signIn();
  service.answerJson(
      "GET", "/me", 200,
      Json::parse(R"({"opticas":[{"id":"a","nombre":"A"},{"id":"b","email":"b@x.pe"}],
                                     "activeOpticaId":"b"})"));
  // The active shop is "b", which has no name, so the default appears. Getting "A" would mean the
  // first shop was read instead of the active one.
  EXPECT_EQ(call("getOpticaNombre"), "Mi Óptica");
  EXPECT_EQ(call("getOpticaEmail"), "b@x.pe");
  // A missing phone reads as empty text, not as null.
  EXPECT_EQ(call("getOpticaTelefono"), "");
  EXPECT_EQ(call("hasSetup"), true);
  EXPECT_EQ(call("listOpticas").size(), 2u);
  service.answer("PATCH", "/opticas/current", 204, "");
  call("setAllowUndo", Json::array({true}));
  // Switches travel as 1 and 0, not as true and false.
  EXPECT_EQ(service.last().body, R"({"allow_undo":1})");
  call("setRequirePin", Json::array({false}));
  EXPECT_EQ(service.last().body, R"({"require_pin":0})");
  call("setOpticaTelefono", Json::array({"999"}));
  EXPECT_EQ(service.last().body, R"({"telefono":"999"})");
  // Text where a boolean belongs is refused with an error instead of being taken as true.
  EXPECT_THROW(call("setAllowUndo", Json::array({"sí"})), domain::ApiError);
}

TEST_F(RemoteBackendTest, PatientsAndSalesAreMappedOthersPassThrough) {
  signIn();
  service.answerJson("GET", "/clientes", 200, {{"data", {{"id", "c1"}}}});  // not a list
  // An object where a list belongs becomes an empty list, so callers can loop over the result
  // without checking it.
  EXPECT_EQ(call("searchClientes", Json::array({"ana", 20})), Json::array());
  EXPECT_EQ(service.last().target, "/clientes?q=ana&limit=20");
  // The key holds the query without its "?", unlike the `historial` and `movements` keys, which
  // keep it. Changing either form would orphan the copies already stored.
  EXPECT_TRUE(cached("clientes:q=ana&limit=20"));

  service.answerJson("GET", "/clientes", 200,
                     Json::parse(R"([{"id":"c1","nombre":"  Ana ","apellido":"Ruiz"}])"));
  // Null arguments add no parameter, so the address has no "?" either.
  Json list = call("searchClientes", Json::array({Json(), Json()}));
  EXPECT_EQ(service.last().target, "/clientes");
  ASSERT_EQ(list.size(), 1u);
  // The row mapper trims the name and fills in `activo` as 1 when the service leaves it out.
  EXPECT_EQ(list[0]["nombre"], "Ana");
  EXPECT_EQ(list[0]["activo"], 1);

  service.answerJson(
      "GET", "/gafas/g1", 200,
      Json::parse(R"({"data":{"id":"g1","rx":"no json","items":"x","controla_cobro":"1"}})"));
  // Damaged fields do not fail the read: unreadable `rx` text becomes a prescription with zeros,
  // `items` that is not a list becomes an empty one, and the text "1" becomes the number 1.
  Json gafa = call("getGafa", Json::array({"g1"}));
  EXPECT_EQ(gafa["id"], "g1");
  EXPECT_EQ(gafa["items"], Json::array());
  EXPECT_EQ(gafa["controla_cobro"], 1);
  EXPECT_EQ(gafa["rx"]["od"]["esfera"], 0);
  service.answerJson("GET", "/gafas/g2", 200, {{"data", nullptr}});
  EXPECT_TRUE(call("getGafa", Json::array({"g2"})).is_null());
  service.answerJson("GET", "/clientes/c9", 200, Json::object());
  // An empty object counts as no patient, just as a null "data" counts as no sale above.
  EXPECT_TRUE(call("getCliente", Json::array({"c9"})).is_null());

  service.answerJson(
      "GET", "/historial", 200,
      Json::parse(R"([{"kind":"cliente","cliente":{"id":"c1"}},{"cliente":{"id":"c2"}}])"));
  Json hits = call("searchHistorial", Json::array({"", {{"limit", 5}, {"cobro", "pendiente"}}}));
  EXPECT_EQ(service.last().target, "/historial?limit=5&cobro=pendiente");
  EXPECT_TRUE(cached("historial:?limit=5&cobro=pendiente"));
  EXPECT_EQ(hits[0]["kind"], "cliente");
  // The second hit has no `kind` and is read as "gafa", although it carries only a patient.
  EXPECT_EQ(hits[1]["kind"], "gafa");

  // Lab orders: an answer from a service without the sale link (nor the laboratory, day,
  // cost and patient) still reads: those null, the cost absent.
  service.answerJson("GET", "/encargos", 200,
                     Json::parse(R"([{"id":"e1","sucursal_id":"s1","ticket":"T-1","notas":null,
                                      "status":"listo","created_at":"a","updated_at":"b"},
                                     {"id":"e2","ticket":"T-2","status":"enviado","gafa_id":"g1"}])"));
  Json orders = call("listEncargos", Json::array());
  ASSERT_EQ(orders.size(), 2u);
  // The whole record is compared, so an extra key, such as a null cost, would fail. `ordered_json`
  // compares objects as sequences, so the order of the keys counts too.
  EXPECT_EQ(orders[0], Json::parse(R"({"id":"e1","sucursal_id":"s1","ticket":"T-1","notas":null,
      "status":"listo","created_at":"a","updated_at":"b","gafa_id":null,"proveedor_id":null,
      "proveedor_nombre":null,"fecha_prometida":null,"cliente_nombre":null,"cliente_apellido":null,
      "cliente_telefono":null})"));
  EXPECT_EQ(orders[1]["gafa_id"], "g1");
  EXPECT_TRUE(orders[1]["notas"].is_null());

  // Items arrive as the service sends them, mapped by nobody.
  service.answerJson("GET", "/items", 200, Json::parse(R"([{"id":"i1","raro":true}])"));
  // The unknown field `raro` survives and no default is added, which shows that no row mapper
  // touched the item.
  EXPECT_EQ(
      call("searchItems", Json::array({{{"categoryId", "all"}, {"plantillas", Json::array()}}})),
      Json::parse(R"([{"id":"i1","raro":true}])"));
}

// The addresses and cache keys of the reads with a query.
TEST_F(RemoteBackendTest, ReadAddressesAndCacheKeys) {
  signIn();
  struct Case {
    std::string op;
    Json args;
    std::string target;
    std::string cacheKey;  // "" = not cached
  };
  // Filters that select nothing vanish: an empty `q`, the category "all" and an empty list leave
  // just "/items" and the key "items:". Blanks differ by place: `getItem` writes "su 2" as
  // "su%202", while `getCaja` form-encodes "s 1" as "s+1".
  const std::vector<Case> cases = {
      {"searchItems",
       Json::array({{{"q", ""}, {"categoryId", "all"}, {"plantillas", Json::array()}}}), "/items",
       "items:"},
      {"searchItems", Json::array({{{"q", "rb"}, {"limit", 20}, {"stocked", true}}}),
       "/items?q=rb&limit=20&stocked=1", "items:q=rb&limit=20&stocked=1"},
      {"listAllItemsForCount", Json::array(), "/items?limit=1000000000&stocked=1",
       "items:limit=1000000000&stocked=1"},
      {"listMovements", Json::array({{{"limit", 100}, {"tipo", "ingreso"}}}),
       "/movements?limit=100&tipo=ingreso", "movements:?limit=100&tipo=ingreso"},
      {"listMovements", Json::array({Json::object()}), "/movements", "movements:"},
      {"listEncargos", Json::array(), "/encargos", "encargos:open"},
      {"listEncargos", Json::array({"listo"}), "/encargos?status=listo", "encargos:listo"},
      {"listStaff", Json::array({{{"includeInactive", true}}}), "/staff?includeInactive=1",
       "staff:all"},
      {"listStaff", Json::array({Json()}), "/staff", "staff"},
      {"getItem", Json::array({"i/1", "su 2"}), "/items/i%2F1?sucursalId=su%202", ""},
      {"listAudit", Json::array({{{"limit", 50}, {"kind", "pin_failed"}}}),
       "/audit?limit=50&kind=pin_failed", ""},
      {"getAlertas", Json::array(), "/alertas", "alertas"},
      {"listGafasForCliente", Json::array({"c1"}), "/clientes/c1/gafas", ""},
      // The cash is never answered from a copy: a close is decided on what the service holds.
      {"getCaja", Json::array({{{"sucursalId", "s 1"}, {"dia", "2026-03-10"}}}), "/caja?sucursalId=s+1&dia=2026-03-10", ""},
      {"listCierresCaja", Json::array({Json::object()}), "/caja/cierres", ""},
  };
  for (const auto& c : cases) {
    // The fake answer is registered by path alone, so "/items?q=rb&limit=20&stocked=1" is set up
    // as "/items"; a target without "?" is kept whole.
    std::string path = c.target.substr(0, c.target.find('?'));
    service.answerJson("GET", path, 200, Json::array());
    // The cache is emptied before each case, so what is found after the call was written by that
    // call. The marker makes sure there is something to remove.
    store->set(std::string(kKeyCachePrefix) + "marker", "1");
    for (const auto& key : store->keysWithPrefix(kKeyCachePrefix)) store->remove(key);
    call(c.op, c.args);
    EXPECT_EQ(service.last().method, "GET") << c.op;
    EXPECT_EQ(service.last().target, c.target) << c.op;
    auto keys = store->keysWithPrefix(kKeyCachePrefix);
    if (c.cacheKey.empty()) {
      EXPECT_TRUE(keys.empty()) << c.op;
    } else {
      // Comparing the full list of keys catches a second, unexpected entry as well as a wrong
      // name.
      EXPECT_EQ(keys, std::vector<std::string>{std::string(kKeyCachePrefix) + c.cacheKey}) << c.op;
    }
  }
}

// The writes: method, address and body as the service expects them.
TEST_F(RemoteBackendTest, WriteRequests) {
  signIn();
  struct Case {
    std::string op;
    Json args;
    std::string method;
    std::string target;
    std::string body;  // "" = no body
  };
  // Optional arguments given as null are left out of the body, not sent as null: `createProveedor`
  // with a null in the middle sends just `nombre` and `notas`. Ids in the path are escaped, so "k
  // 1" becomes "k%201".
  const std::vector<Case> cases = {
      {"createCategory", Json::array({"Lentes", "lente"}), "POST", "/categories",
       R"({"nombre":"Lentes","plantilla":"lente"})"},
      {"createProveedor", Json::array({"Prov", Json(), "n"}), "POST", "/proveedores",
       R"({"nombre":"Prov","notas":"n"})"},
      {"postSalidaVenta", Json::array({"i1", 2, "ref", "su-1"}), "POST", "/movements/salida",
       R"({"itemId":"i1","qty":2,"referencia":"ref","sucursalId":"su-1"})"},
      {"undoMovement", Json::array({"mv1"}), "POST", "/movements/mv1/undo", ""},
      {"postInventarioAjustes", Json::array({Json::array({{{"itemId", "i1"}, {"cantidad", 3}}})}),
       "POST", "/inventario/ajustes", R"({"counts":[{"itemId":"i1","cantidad":3}]})"},
      {"createCliente", Json::array({"Ana", "Ruiz", Json(), Json(), "12345678", "1990-01-02"}),
       "POST", "/clientes",
       R"({"nombre":"Ana","apellido":"Ruiz","dni":"12345678","fechaNacimiento":"1990-01-02"})"},
      {"anularCobro", Json::array({"g1", "cb1"}), "POST", "/gafas/g1/cobros/cb1/anular", ""},
      {"createCobro", Json::array({"g1", {{"medio", "yape"}, {"monto", 10}}}), "POST",
       "/gafas/g1/cobros", R"({"medio":"yape","monto":10})"},
      {"undoGafa", Json::array({"g1"}), "POST", "/gafas/g1/undo", ""},
      {"advanceEncargo", Json::array({"e1"}), "POST", "/encargos/e1/advance", ""},
      {"stepBackEncargo", Json::array({"e1"}), "POST", "/encargos/e1/back", ""},
      {"cerrarCaja", Json::array({{{"dia", "2026-03-10"}, {"contado", 95.5}}}), "POST", "/caja/cierres",
       R"({"dia":"2026-03-10","contado":95.5})"},
      {"reabrirCierreCaja", Json::array({"k 1"}), "POST", "/caja/cierres/k%201/reabrir", ""},
      {"createEncargo", Json::array({"T-1", Json()}), "POST", "/encargos", R"({"ticket":"T-1"})"},
      {"createEncargo", Json::array({"T-1", "n", "g1"}), "POST", "/encargos",
       R"({"ticket":"T-1","notas":"n","gafaId":"g1"})"},
      {"setOwnPin", Json::array({"1234", Json()}), "POST", "/auth/pin", R"({"pin":"1234"})"},
      {"elevate", Json::array({"s1", "1234"}), "POST", "/auth/elevate",
       R"({"staffId":"s1","pin":"1234"})"},
      {"patchStaff", Json::array({"s1", {{"activo", 0}}}), "PATCH", "/staff/s1", R"({"activo":0})"},
      {"deleteStaff", Json::array({"s1"}), "DELETE", "/staff/s1", ""},
  };
  for (const auto& c : cases) {
    service.answerJson(c.method, c.target, 200, Json::object());
    call(c.op, c.args);
    auto sent = service.last();
    EXPECT_EQ(sent.method, c.method) << c.op;
    EXPECT_EQ(sent.target, c.target) << c.op;
    // Bodies are compared as text, so the order of the fields is part of the check.
    EXPECT_EQ(sent.body, c.body) << c.op;
    // The content type must be there exactly when a body is: a POST without one, such as an undo,
    // must not announce JSON.
    EXPECT_EQ(sent.has("Content-Type"), !c.body.empty()) << c.op;
  }
}

}  // namespace
}  // namespace zelmora::api::remote
