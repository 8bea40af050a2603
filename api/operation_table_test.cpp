// The operation table against the system's list of operations, its local guards in the
// PIN-free mode, and the local session answers — through the real dispatcher on a real
// migrated database.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "api/local_backend.h"
#include "api/operation_names.h"
#include "api/testing/test_app.h"

namespace zelmora::api {
namespace {

using testing::actor;
using testing::TestApp;

// Copied from the system's operation list, group by group.
const char* const kSystemOperations[] = {
    "initDb", "hasSetup", "getMe", "login", "logout", "listOpticas", "createOptica",
    "selectOptica", "getOpticaNombre", "getOpticaEmail", "getOpticaTelefono", "setOpticaNombre",
    "setOpticaEmail", "setOpticaTelefono", "setAllowUndo", "setAllowAnularCobro",
    "setAllowPrecioCompra", "setRequirePin", "listSucursales", "createSucursal",
    "updateSucursal", "deleteSucursal", "resolveActiveSucursal", "completeSetup",
    "getOpticaRuc", "setOpticaRuc", "updateSucursalContacto",
    "listCategories", "getCategory", "createCategory", "updateCategory", "deleteCategory",
    "listProveedores", "createProveedor", "updateProveedor", "deleteProveedor", "listMarcas",
    "createMarca", "updateMarca", "deleteMarca", "searchItems", "countItems", "getItem", "createItem",
    "updateItem", "deleteItem", "postMovement", "postSalidaVenta", "undoMovement",
    "listMovements", "getAlertas", "postInventarioAjustes", "listAllItemsForCount",
    "createCliente", "getCliente", "updateCliente", "searchClientes", "countClientes", "searchHistorial",
    "countHistorial",
    "listGafasForCliente", "getGafa", "createGafa", "updateGafa", "undoGafa", "createCobro",
    "anularCobro", "listEncargos", "createEncargo", "advanceEncargo", "stepBackEncargo", "updateEncargo",
    "listEncargosAtrasados", "getCaja", "cerrarCaja", "listCierresCaja", "reabrirCierreCaja", "listStaff",
    "createStaff", "patchStaff", "deleteStaff", "setOwnPin", "elevate", "bloquear",
    "listAudit", "getBackupStatus", "createBackup", "downloadBackup", "exportCsv",
    "previewCatalogImport", "importCatalogCsv", "getReporte", "exportReporteCsv"};

// Compared as a whole array with what `getMe` returns for the owner, so the order of the entries
// counts as much as their presence.
const char* const kOwnerCapabilities[] = {
    "ver_precio_venta", "ver_precio_compra", "pacientes.write", "venta.create",
    "venta.write_rx", "venta.write_lunas", "venta.cobro", "venta.undo", "catalogo.write",
    "inventario.read", "inventario.ingreso", "inventario.ajuste", "cuenta.staff",
    "cuenta.opticas", "cuenta.logout", "reportes.ver", "caja.cerrar"};

// kNTP is expected where a member's role lacks the right, kRPD where the call is kept for the
// owner. Both are compared word for word, so a change of wording in the services must be made here
// too.
constexpr const char* kNTP = "No tienes permiso";
constexpr const char* kRPD = "Requiere PIN de dueño";

// Compares the two lists as sets first, so a difference in order passes but a missing or extra
// name fails. A set hides repeats, hence the size check: with "getMe" listed twice the sets would
// still match, but the vector would be one longer than `expected`.
TEST(OperationTable, HoldsExactlyTheSystemsNamesAndAnswersEveryOne) {
  std::set<std::string> expected(std::begin(kSystemOperations), std::end(kSystemOperations));
  std::set<std::string> actual;
  for (auto name : operationNames()) actual.emplace(name);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(operationNames().size(), expected.size());  // no name twice

  // No operation is called on this backend, only its table is examined, so no shop is set up. The
  // declaration order matters: the backend and `local` are destroyed before the clock, store and
  // database they were built from.
  auto db = storage::Database::openInMemory();
  auto store = storage::ClientStore::inMemory();
  domain::FixedClock clock{0};
  services::Local local{*db, *store, clock};
  LocalBackend backend(local);
  EXPECT_EQ(backend.unwiredNames(), std::vector<std::string>{});
  for (const char* name : kSystemOperations) EXPECT_TRUE(backend.has(name)) << name;
  // The counterpart of the loop above: a `has` that said yes to everything would pass the loop,
  // but not this line.
  EXPECT_FALSE(backend.has("store.get"));
}

// Whatever a page sends — nothing, nulls, values of the wrong kind — every operation
// answers; none takes the program down.
TEST(OperationTable, EveryOperationAnswersOddArguments) {
  // One shop serves every call in this test, in list order, so whatever an accepted call writes is
  // still there for the calls after it.
  TestApp app;
  app.setUpShop();
  // Each text is a valid JSON list, so the check that "args" is a list is passed and the oddness
  // lies in the number and kind of the arguments. For `getMe`, which takes none, [1, 2, 3] tries
  // the argument count; for `createStaff`, [] leaves out its input.
  const char* oddArgs[] = {"[]", "[null, null, null]", "[1, 2, 3]", R"(["", "", ""])",
                           R"([{}, {}, {}])", R"([[], [], []])"};
  for (const char* name : kSystemOperations) {
    if (std::string(name) == "setRequirePin") continue;  // would switch the PIN mode
    for (const char* args : oddArgs) {
      Json a = app.call(name, Json::parse(args));
      EXPECT_TRUE(a.contains("data") || a.contains("error")) << name << " " << args;
      // A refusal counts as an answer. Two errors do not: status 501, given for a listed name that
      // has no function behind it, and the generic unexpected-error text, which would mean that
      // odd input got past the checks meant to name the problem.
      if (a.contains("error")) {
        EXPECT_NE(a["error"]["status"], 501) << name << " is not wired";
        EXPECT_NE(a["error"]["message"], "Error inesperado. Inténtalo de nuevo")
            << name << " " << args;
      }
    }
  }
}

// Uses `raw` rather than `call`, because some bodies are deliberately not JSON or have the wrong
// outer shape. No shop is set up, since each request is expected to be refused for its form alone.
TEST(OperationTable, ProtocolErrorsThroughTheDispatcher) {
  TestApp app;
  struct Case {
    const char* name;
    const char* body;
    int status;
    const char* message;
  };
  // The rows go inwards through the request: the operation's name, whether the body parses,
  // whether it is an object, whether "args" is a list, and last whether the arguments fit the
  // operation. In the `getItem` row the first argument is good and the second, 7, is of the wrong
  // kind, so the check has to look past the first position.
  const Case cases[] = {
      {"noExiste", "{}", 404, "Operación desconocida: noExiste"},
      {"getMe", "{roto", 400, "Solicitud inválida: el cuerpo no es JSON"},
      {"getMe", "[]", 400, "Solicitud inválida: el cuerpo debe ser un objeto"},
      {"getMe", R"({"args": 1})", 400, "Solicitud inválida: \"args\" debe ser una lista"},
      {"getCliente", R"({"args": [5]})", 400, "Argumentos inválidos para getCliente"},
      {"getCliente", R"({"args": []})", 400, "Argumentos inválidos para getCliente"},
      {"updateGafa", R"({"args": [{"id": 1}, {}]})", 400, "Argumentos inválidos para updateGafa"},
      {"getItem", R"({"args": ["i", 7]})", 400, "Argumentos inválidos para getItem"},
      {"getMe", R"({"args": ["sobra"]})", 400, "Argumentos inválidos para getMe"},
  };
  for (const auto& c : cases) {
    Json a = Json::parse(app.raw(c.name, c.body));
    // The whole error object is compared, so a missing or additional field fails. Json is the
    // ordered kind, in which the order of keys is part of equality: kind, status, message.
    EXPECT_EQ(a["error"], (Json{{"kind", "ApiError"}, {"status", c.status}, {"message", c.message}}))
        << c.name << " " << c.body;
    EXPECT_EQ(a["offline"], false);
    EXPECT_EQ(a["elevationRefreshed"], false);
  }
}

// Starts each test with its own shop, one salesperson and one optometrist. The framework builds a
// new fixture object per test, so switching the PIN mode or adding data in one test cannot reach
// another. Tests that need a shop before its setup use a plain TEST instead.
class LocalShop : public ::testing::Test {
 protected:
  void SetUp() override {
    app.setUpShop();
    vendedor = app.addStaff("vendedor", "Vera");
    optometra = app.addStaff("optometra", "Omar");
  }

  // Turns a role name from the test tables into the call's context. Any text other than the two
  // members' roles gives the empty object, so "dueno" is simply a readable way to ask for the
  // implicit owner.
  Json ctxFor(const std::string& role) {
    if (role == "vendedor") return actor(vendedor);
    if (role == "optometra") return actor(optometra);
    return Json::object();  // nobody chosen: the implicit owner acts
  }

  TestApp app;
  // What `addStaff` returned for each member. Filled in `SetUp` and meaningful only for this
  // test's `app`.
  std::string vendedor, optometra;
};

// Runs each row as the owner, the salesperson and the optometrist, and checks only who gets past
// the guard. The table has no column for the owner because no row expects him to be refused.
TEST_F(LocalShop, GuardsOfTheTableWithoutPin) {
  struct Case {
    const char* name;
    const char* args;
    const char* vendedor;   // refusal message, or nullptr when allowed
    const char* optometra;
  };
  // The id "nope" matches nothing, so an allowed call with it stops at its own not-found rule,
  // after the guard has been tried. Two `updateGafa` rows differ only in the patch: the
  // optometrist may send "rx" but not "lunas", so that guard depends on what the patch holds.
  // `setRequirePin` is sent with false on purpose: true would turn on the PIN for the rows that
  // follow and change their answers.
  const Case cases[] = {
      {"createCliente", R"(["Ana", "Pérez"])", nullptr, kNTP},
      {"updateCliente", R"(["nope", {"nombre": "X"}])", nullptr, kNTP},
      {"createCategory", R"(["Gafas de sol", "generico"])", nullptr, kNTP},
      {"updateCategory", R"(["nope", {"nombre": "X"}])", nullptr, kNTP},
      {"deleteCategory", R"(["nope"])", nullptr, kNTP},
      {"createProveedor", R"(["Proveedor", null, null])", nullptr, kNTP},
      {"createMarca", R"(["Marca"])", nullptr, kNTP},
      {"createItem", R"([{"category_id": "cat-funda", "codigo": "F", "nombre": "F", "precio": 1}])",
       nullptr, kNTP},
      {"deleteItem", R"(["nope"])", nullptr, kNTP},
      {"postMovement", R"([{"tipo": "ingreso", "itemId": "nope", "cantidad": 1}])", nullptr, kNTP},
      {"postMovement", R"([{"tipo": "ajuste", "itemId": "nope", "cantidad": 1}])", nullptr, kNTP},
      {"postSalidaVenta", R"(["nope", 1, null, null])", nullptr, kNTP},
      {"undoMovement", R"(["nope"])", nullptr, kNTP},
      {"postInventarioAjustes", R"([[]])", nullptr, kNTP},
      {"createGafa", R"([{}])", nullptr, kNTP},
      {"updateGafa", R"(["nope", {"rx": {}}])", nullptr, nullptr},
      {"updateGafa", R"(["nope", {"lunas": {}}])", nullptr, kNTP},
      {"undoGafa", R"(["nope"])", kNTP, kNTP},
      {"createCobro", R"(["nope", {"monto": 1, "medio": "efectivo"}])", nullptr, kNTP},
      {"anularCobro", R"(["nope", "c"])", "Solo el dueño puede anular cobros", kNTP},
      {"createEncargo", R"(["T-1", null])", nullptr, kNTP},
      {"advanceEncargo", R"(["nope"])", nullptr, kNTP},
      {"updateEncargo", R"(["nope", {"fecha_prometida": "2026-04-01"}])", nullptr, kNTP},
      // Every branch's late orders are the owner's; the member's own branch is open.
      {"listEncargosAtrasados", R"([null])", kRPD, kRPD},
      // Every member closes his own branch's cash; another branch and reopening are the owner's.
      {"getCaja", "[{}]", nullptr, nullptr},
      {"cerrarCaja", R"([{"contado": 10}])", nullptr, nullptr},
      {"listCierresCaja", "[{}]", nullptr, nullptr},
      {"getCaja", R"([{"sucursalId": "otra"}])", "Solo el dueño ve la caja de otras sucursales",
       "Solo el dueño ve la caja de otras sucursales"},
      {"reabrirCierreCaja", R"(["nope"])", kRPD, kRPD},
      {"setOpticaNombre", R"(["Óptica Prueba"])", kRPD, kRPD},
      {"setOpticaEmail", R"(["a@b.pe"])", kRPD, kRPD},
      {"setOpticaTelefono", R"(["999 888 777"])", kRPD, kRPD},
      {"setAllowUndo", R"([true])", kRPD, kRPD},
      {"setAllowAnularCobro", R"([true])", kRPD, kRPD},
      {"setAllowPrecioCompra", R"([false])", kRPD, kRPD},
      {"setRequirePin", R"([false])", kRPD, kRPD},
      {"createSucursal", R"(["Norte"])", kRPD, kRPD},
      {"updateSucursal", R"(["nope", "X"])", kRPD, kRPD},
      {"setOpticaRuc", R"(["20100070970"])", kRPD, kRPD},
      {"updateSucursalContacto", R"(["nope", {"direccion": "Av. Sol 123"}])", kRPD, kRPD},
      {"deleteSucursal", R"(["nope"])", kRPD, kRPD},
      {"createStaff", R"([{"nombre": "N", "role": "vendedor", "pin": "1111"}])", kRPD, kRPD},
      {"patchStaff", R"(["nope", {}])", kRPD, kRPD},
      {"deleteStaff", R"(["nope"])", kRPD, kRPD},
      {"logout", "[]", kRPD, kRPD},
      // Reads have no guard.
      {"listCategories", "[]", nullptr, nullptr},
      {"searchItems", "[{}]", nullptr, nullptr},
      {"listMovements", "[{}]", nullptr, nullptr},
      {"searchClientes", R"(["", 10])", nullptr, nullptr},
      {"listStaff", "[{}]", nullptr, nullptr},
      {"listAudit", "[{}]", nullptr, nullptr},
      {"getAlertas", "[]", nullptr, nullptr},
  };
  // The three roles share one shop and the owner goes first. A member may therefore repeat a write
  // the owner has just made, such as creating the category "Gafas de sol", and fail on that; the
  // check accepts it because it is not a guard's refusal.
  for (const auto& c : cases) {
    for (const char* role : {"dueno", "vendedor", "optometra"}) {
      SCOPED_TRACE(std::string(c.name) + " " + c.args + " as " + role);
      // Stays null for the owner and for members the row allows; a null sends the answer to the
      // lenient branch below.
      const char* refusal = std::string(role) == "vendedor"    ? c.vendedor
                            : std::string(role) == "optometra" ? c.optometra
                                                               : nullptr;
      Json a = app.call(c.name, Json::parse(c.args), ctxFor(role));
      // A refusal must match exactly, status 403 included. An allowed call that answers with data
      // needs no further check here.
      if (refusal) {
        EXPECT_EQ(a["error"],
                  (Json{{"kind", "ApiError"}, {"status", 403}, {"message", refusal}}));
      } else if (a.contains("error")) {
        // Allowed past the guard: it may still fail on its own rules, never on the guard.
        std::string message = a["error"]["message"];
        EXPECT_NE(message, kNTP);
        EXPECT_NE(message, kRPD);
        EXPECT_NE(message, "Solo el dueño puede anular cobros");
      }
    }
  }
}

// The scalar arguments of a write are read before its guard, but a wrong one is judged
// only after it: a member without the right gets the permission refusal, whatever the
// fields; the owner gets the field's own message.
TEST_F(LocalShop, ARefusedMemberLearnsNothingOfTheArguments) {
  struct Case {
    const char* name;
    const char* args;
    const char* role;     // refused
    const char* refusal;  // what the refused member is told
    const char* owner;    // what the owner is told
  };
  // Most rows hold a single bad value; a few hold two, to fix which is judged first. With an empty
  // name and the phone "12" the owner hears about the name. With the item "nope" and the quantity
  // 2.5 he hears about the quantity, so that is judged before the item is looked up. The date
  // 1990-02-30 is well formed but no such day exists. For the RUC, "2010007097" has ten digits,
  // while "20100070971" has eleven but the wrong check digit: the one that fits is 0.
  const Case cases[] = {
      {"createCliente", R"(["Ana", "Pérez", "12"])", "optometra", kNTP, "Teléfono inválido"},
      {"createCliente", R"(["", "Pérez", "12"])", "optometra", kNTP, "Nombre obligatorio"},
      {"createCliente", R"(["Ana", "Pérez", null, null, null, "1990-02-30"])", "optometra", kNTP,
       "Fecha inválida"},
      {"createCategory", R"(["Zapatos", "zapato"])", "optometra", kNTP, "Plantilla inválida"},
      {"createProveedor", R"(["P", "12"])", "optometra", kNTP, "Teléfono inválido"},
      {"postSalidaVenta", R"(["nope", 2.5])", "optometra", kNTP, "Cantidad inválido"},
      {"postInventarioAjustes", R"([[{"itemId": "a"}]])", "optometra", kNTP, "Cantidad inválido"},
      {"postInventarioAjustes", R"(["todo"])", "optometra", kNTP, "Conteo inválido"},
      {"createEncargo", R"([5])", "optometra", kNTP, "Ticket inválido"},
      {"createEncargo", R"(["T-1", null, null, {"fecha_prometida": "2026-02-30"}])", "optometra", kNTP,
       "Fecha inválida"},
      {"updateEncargo", R"(["nope", {"fecha_prometida": "mañana"}])", "optometra", kNTP, "Fecha inválida"},
      {"setOpticaNombre", R"([5])", "vendedor", kRPD, "Nombre inválido"},
      {"setOpticaEmail", R"([{}])", "vendedor", kRPD, "Correo inválido"},
      {"setOpticaTelefono", R"(["12-34"])", "vendedor", kRPD, "Teléfono inválido"},
      {"setOpticaRuc", R"(["2010007097"])", "vendedor", kRPD, "El RUC tiene 11 dígitos"},
      {"setOpticaRuc", R"(["20100070971"])", "vendedor", kRPD, "RUC no válido: revisa los dígitos"},
      {"updateSucursalContacto", R"(["nope", {"telefono": "12"}])", "vendedor", kRPD, "Teléfono inválido"},
      {"createSucursal", R"([5])", "vendedor", kRPD, "Nombre obligatorio"},
      // The branch is looked up before its new name is judged.
      {"updateSucursal", R"(["nope", 5])", "vendedor", kRPD, "Sucursal no encontrada"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    // The same arguments are sent twice, changing only who acts. The member's error is compared
    // whole, so nothing about the bad field can be added to it unnoticed; for the owner only the
    // message matters here.
    const Json refused = app.call(c.name, Json::parse(c.args), ctxFor(c.role));
    EXPECT_EQ(refused["error"], (Json{{"kind", "ApiError"}, {"status", 403}, {"message", c.refusal}}));
    const Json owner = app.call(c.name, Json::parse(c.args), ctxFor("dueno"));
    EXPECT_EQ(owner["error"]["message"], c.owner);
  }
}

TEST_F(LocalShop, LocalSessionAnswers) {
  Json login = app.call("login", Json::array({"a@b.pe", "secreto"}));
  // This error has no "status", unlike the ApiError answers in the other tests. Comparing the
  // whole object proves the field is absent.
  EXPECT_EQ(login["error"],
            (Json{{"kind", "ServiceError"}, {"message", "El modo local no usa inicio de sesión"}}));
  // "otra" is not the id of the shop's one óptica, yet the call succeeds: the argument is ignored.
  // An operation that returns nothing is answered with null data, alongside the two flags that
  // accompany answers.
  EXPECT_EQ(app.call("selectOptica", Json::array({"otra"})),
            Json::parse(R"({"data": null, "offline": false, "elevationRefreshed": false})"));

  // Asked with no actor and no token. While the PIN is not required that is the implicit owner,
  // which is why `elevated` is true and the full list of capabilities is expected further down.
  Json me = app.data("getMe");
  EXPECT_EQ(me["user"]["id"], "local-user");
  EXPECT_EQ(me["user"]["email"], "local");  // no shop e-mail yet
  EXPECT_EQ(me["user"]["nombre"], "Óptica Prueba");
  EXPECT_EQ(me["client"]["id"], "local-client");
  ASSERT_EQ(me["opticas"].size(), 1u);
  EXPECT_EQ(me["opticas"][0]["id"], "local-optica");
  EXPECT_EQ(me["opticas"][0]["created_at"], "");
  EXPECT_EQ(me["opticas"][0]["activo"], 1);
  EXPECT_EQ(me["opticas"][0]["require_pin"], 0);
  EXPECT_EQ(me["activeOpticaId"], "local-optica");
  EXPECT_EQ(me["needsPinSetup"], false);
  EXPECT_EQ(me["elevated"], true);
  EXPECT_EQ(me["capabilities"],
            Json(std::vector<std::string>(std::begin(kOwnerCapabilities),
                                          std::end(kOwnerCapabilities))));
  // Both operations must describe the óptica identically, field by field, since a page may read it
  // from either.
  EXPECT_EQ(app.data("listOpticas"), me["opticas"]);

  app.data("setOpticaEmail", Json::array({"tienda@optica.pe"}));
  // Once the shop has an e-mail it takes the place of the "local" fallback seen above, and the
  // next `getMe` already shows it.
  EXPECT_EQ(app.data("getMe")["user"]["email"], "tienda@optica.pe");
}

// Walks through the PIN mode in order: switched on, no PIN set yet, PIN set, elevated, and finally
// a token that was made up. Each step relies on the state left by the one before, so the steps
// cannot be reordered.
TEST_F(LocalShop, PinRequiredWithoutElevation) {
  // Allowed without a token because the PIN is not required yet. From the next call on, the same
  // empty context no longer counts as elevated and holds no capabilities.
  app.data("setRequirePin", Json::array({true}));
  Json me = app.data("getMe");
  EXPECT_EQ(me["elevated"], false);
  EXPECT_EQ(me["capabilities"], Json::array());
  EXPECT_EQ(me["needsPinSetup"], true);
  EXPECT_EQ(me["opticas"][0]["require_pin"], 1);

  // The boot decision agrees with `needsPinSetup`: as long as the owner has no PIN, the program
  // opens on the PIN screen and not on the application.
  Json boot = app.data("boot.decide");
  EXPECT_EQ(boot["kind"], "pin");
  EXPECT_EQ(boot["requirePin"], true);

  // The owner sets a PIN: the application opens; owner-only needs an elevation.
  app.data("setOwnPin", Json::array({"4321", nullptr}));
  // Having a PIN and being elevated are separate things. The boot decision now opens the
  // application, yet the owner-only call after it is still refused, since its context carries no
  // token.
  EXPECT_EQ(app.data("boot.decide")["kind"], "app");
  EXPECT_EQ(app.call("setAllowUndo", Json::array({true}))["error"]["message"], kRPD);
  Json grant = app.data("elevate", Json::array({"local-dueno", "4321"}));
  // The empty default lets a missing token reach the assertion below, which then stops the test
  // before an empty token is used in later calls.
  std::string token = grant.value("token", "");
  ASSERT_FALSE(token.empty());
  Json elevated = Json{{"elevationToken", token}};
  EXPECT_EQ(app.call("setAllowUndo", Json::array({true}), elevated)["data"], Json());
  // The token counts only for calls that carry it in their context; nothing about it is remembered
  // for calls without one.
  EXPECT_EQ(app.data("getMe", Json::array(), elevated)["elevated"], true);
  // A token the core did not issue is no elevation.
  Json forged = Json{{"elevationToken", "local-elev-inventado"}};
  // The refusal reads the same as with no token at all.
  EXPECT_EQ(app.call("setAllowUndo", Json::array({true}), forged)["error"]["message"], kRPD);
}

// With the PIN required each guarded call carries its actor and PIN; a refused call
// still records the failed PIN (the guard commits before the operation starts).
TEST_F(LocalShop, PinRequiredGuardsCountFailuresAcrossCalls) {
  app.data("setRequirePin", Json::array({true}));
  Json args = Json::array({"Ana", "Pérez"});
  // An empty context stood for the owner while no PIN was required. In this mode a guarded write
  // has to say who acts, so it gets 401 before any PIN is compared.
  EXPECT_EQ(app.call("createCliente", args)["error"],
            (Json{{"kind", "ApiError"}, {"status", 401}, {"message", "Confirma quién registra"}}));
  // The member's right PIN, sent before any wrong one: it shows that the call itself is good, so
  // the refusals below come from the PIN alone.
  EXPECT_TRUE(app.call("createCliente", args, actor(vendedor, "1234")).contains("data"));
  // Wrong PINs one to four are answered with 401, and the fifth, after the loop, with 403 because
  // it locks the member. Had the count been undone along with the refused call, each attempt would
  // look like the first and the lock would never come.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(app.call("createCliente", args, actor(vendedor, "0000"))["error"],
              (Json{{"kind", "ApiError"}, {"status", 401}, {"message", "PIN incorrecto"}}))
        << i;
  }
  const Json locked{{"kind", "ApiError"}, {"status", 403},
                    {"message", "PIN bloqueado. Espera unos minutos"}};
  EXPECT_EQ(app.call("createCliente", args, actor(vendedor, "0000"))["error"], locked);
  // The right PIN is refused too: during the lock a correct guess is answered just like a wrong
  // one.
  EXPECT_EQ(app.call("createCliente", args, actor(vendedor, "1234"))["error"], locked);
  // Only the one good call wrote a patient.
  EXPECT_EQ(app.data("searchClientes", Json::array({"Ana", 10})).size(), 1u);
}

TEST_F(LocalShop, SaleEdgeCases) {
  // Prepares one sale for the checks below: a frame priced at 200, three taken into stock, one
  // sold with a first payment of 50. The refusals that follow then concern a sale and a payment
  // that really exist, not a missing id.
  Json item = app.data("createItem", Json::array({Json{{"category_id", "cat-montura"},
                                                       {"codigo", "M-1"},
                                                       {"nombre", "Montura uno"},
                                                       {"precio", 200},
                                                       {"stock_minimo", 1}}}));
  std::string itemId = item.value("id", "");
  app.data("postMovement",
           Json::array({Json{{"tipo", "ingreso"}, {"itemId", itemId}, {"cantidad", 3}}}));
  Json cliente = app.data("createCliente", Json::array({"Ana", "Pérez"}));
  Json gafa = app.data(
      "createGafa",
      Json::array({Json{{"clienteId", cliente["id"]},
                        {"items", Json::array({Json{{"itemId", itemId}, {"cantidad", 1}}})},
                        {"cobro", Json{{"monto", 50}, {"medio", "efectivo"}}}}}));
  std::string gafaId = gafa.value("id", "");
  ASSERT_FALSE(gafaId.empty());
  // Stops the test if the sale came back without its payment; the next line reads the first entry
  // and converts its id to text, which would throw on a null.
  ASSERT_FALSE(gafa["cobros"].empty());
  std::string cobroId = gafa["cobros"][0]["id"];

  // A prescription-only patch needs only venta.write_rx; lens details need both.
  Json rx = Json::parse(R"({"od": {"esfera": -1, "cilindro": 0, "eje": 0, "adicion": 0},
                            "oi": {"esfera": -1, "cilindro": 0, "eje": 0, "adicion": 0}})");
  EXPECT_TRUE(app.call("updateGafa", Json::array({gafaId, Json{{"rx", rx}}}), ctxFor("optometra"))
                  .contains("data"));
  // An empty "lunas" object is refused as well, so it is the presence of the key that calls for
  // the second right, not any value inside it.
  EXPECT_EQ(app.call("updateGafa", Json::array({gafaId, Json{{"lunas", Json::object()}}}),
                     ctxFor("optometra"))["error"]["message"],
            kNTP);

  // Annulling: a salesperson holds venta.cobro but is not the owner.
  EXPECT_EQ(app.call("anularCobro", Json::array({gafaId, cobroId}), ctxFor("vendedor"))["error"],
            (Json{{"kind", "ApiError"}, {"status", 403},
                  {"message", "Solo el dueño puede anular cobros"}}));
  // The same payment, now annulled by the owner. This has to come after the salesperson's attempt,
  // which needs a payment that still stands.
  Json after = app.call("anularCobro", Json::array({gafaId, cobroId}));
  EXPECT_TRUE(after.contains("data")) << after.dump();

  // Undo needs the switch on.
  app.data("setAllowUndo", Json::array({false}));
  // Sent as the owner, so this is not about missing rights: with the switch off, undoing is
  // refused to him too, and with a message of its own.
  EXPECT_EQ(app.call("undoGafa", Json::array({gafaId}))["error"],
            (Json{{"kind", "ApiError"}, {"status", 403}, {"message", "Deshacer está desactivado"}}));
}

// Uses a bare TestApp because the fixture would already have set up the shop, and the first answer
// wanted here is the one given before any setup.
TEST(LocalBoot, FreshShopThenSetupThenApp) {
  TestApp app;
  Json first = app.data("boot.decide");
  // The whole answer is compared: before the setup there is no active óptica and no user, and both
  // must be present as null rather than left out.
  EXPECT_EQ(first, Json::parse(R"({"kind": "setup", "remote": false, "offline": false,
                                   "requirePin": false, "activeOpticaId": null, "me": null})"));
  app.data("completeSetup", Json::array({Json{{"opticaNombre", "Óptica Sol"},
                                              {"sucursalNombre", "Centro"},
                                              {"withDemo", false}}}));
  // The same running program is asked again without a restart, so the decision has to be worked
  // out from the current state on each call.
  Json second = app.data("boot.decide");
  EXPECT_EQ(second["kind"], "app");
  EXPECT_EQ(second["requirePin"], false);
  EXPECT_EQ(second["activeOpticaId"], "local-optica");
  // The shop name entered in the setup is also the name of the fixed local user.
  EXPECT_EQ(second["me"]["user"]["nombre"], "Óptica Sol");
}

}  // namespace
}  // namespace zelmora::api
