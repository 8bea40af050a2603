// The shop's own operations through the real service: the client's table against the
// service's routes, a counter's day through the program's remote backend, two branches
// of one óptica, concurrent sales of the last frame, PINs and elevation across requests,
// and nothing of one óptica readable from another.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "api/client_keys.h"
#include "api/offline.h"
#include "api/operation_names.h"
#include "api/remote/remote_backend.h"
#include "domain/errors.h"
#include "hub/hub_routes.h"
#include "hub/pgtest/running_hub.h"
#include "storage/client_store.h"

namespace zelmora::hub {
namespace {

using storage::Json;

// ---- The client's table against the routes (no database needed) ----

struct Recorded {
  std::string method, path;
  RouteQuery query;
  Json body;
  // Method, path, query and body must all match. A request without a body is stored as null, so
  // two of them compare equal there.
  bool operator==(const Recorded& o) const {
    return method == o.method && path == o.path && query == o.query && body == o.body;
  }
};

// A stand-in that only writes down what the client sends.
class Recorder {
 public:
  Recorder() {
    // Builds one handler per HTTP method. The inner lambda copies the method name because it
    // outlives this call, and it keeps `this`, so a Recorder has to stay at one address while its
    // server runs.
    auto record = [this](const std::string& method) {
      return [this, method](const httplib::Request& req, httplib::Response& res) {
        // The server answers on its own worker threads while the test thread calls take(), so both
        // sides hold the mutex around seen_.
        std::lock_guard lock(mutex_);
        // Parsing without exceptions turns malformed JSON into a discarded value, so a bad body
        // shows up in the comparison and does not throw inside the handler.
        seen_.push_back({method, req.path, req.params,
                         req.body.empty() ? Json() : Json::parse(req.body, nullptr, false)});
        // `/me` gets an object with an empty list of ópticas; every other path gets null data. The
        // client may fail to read that as a record, which the test tolerates because the request
        // has been written down by then.
        res.set_content(req.path == "/me" ? R"({"data":{"opticas":[]}})" : R"({"data":null})", "application/json");
      };
    };
    server_.Get(".*", record("GET"));
    server_.Post(".*", record("POST"));
    server_.Patch(".*", record("PATCH"));
    server_.Delete(".*", record("DELETE"));
    // The system picks a free port, so the recorder needs no fixed one. Binding comes before the
    // thread starts, which means url() already has its port when the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, hence the thread. The loop after it
    // holds the constructor back until the server runs, so a request or a stop cannot come too
    // early.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Recorder() {
    // Stopping first makes the listening call return; joining before that would wait forever. The
    // join also has to happen before the members go, since destroying a joinable std::thread ends
    // the process.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Hands over what was recorded since the previous call and leaves the list empty, so each batch
  // belongs to the operation sent just before it.
  std::vector<Recorded> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Recorded> seen_;
};

// Endpoints the service answers itself (accounts, ópticas, the branch list).
bool serviceOwn(const Recorded& r) {
  // The method counts for the last two paths: creating an óptica and listing the branches are
  // skipped, while a POST to `/sucursales` is not and must have a route.
  return r.path == "/me" || r.path == "/auth/login" || r.path == "/auth/logout" ||
         (r.method == "POST" && r.path == "/opticas") || (r.method == "GET" && r.path == "/sucursales");
}

// Goes round in a circle for each operation name: the client sends a request, routeOf turns it
// back into an operation with arguments, and the client sends those again. Equal requests prove
// that the route lost or changed nothing, without writing down the expected URL of any operation.
TEST(HubRoutes, EveryRequestOfTheClientHasARoute) {
  const Json rec = {{"nombre", "N"}, {"notas", "x"}};
  // Arguments for every operation, shaped as the page sends them.
  const std::map<std::string, Json> samples = {
      {"createSucursal", {"Centro"}}, {"updateSucursal", {"s1", "Norte"}}, {"deleteSucursal", {"s1"}},
      {"setOpticaNombre", {"Sol"}}, {"setOpticaEmail", {"a@b.pe"}}, {"setOpticaTelefono", {"999"}},
      {"setOpticaRuc", {"20100070970"}},
      {"updateSucursalContacto", {"s1", {{"direccion", "Av. Sol 1"}, {"telefono", "999888777"}}}},
      {"setAllowUndo", {true}}, {"setAllowAnularCobro", {false}}, {"setAllowPrecioCompra", {true}},
      {"setRequirePin", {true}}, {"getCategory", {"c1"}}, {"createCategory", {"Monturas", "montura"}},
      {"updateCategory", {"c1", rec}}, {"deleteCategory", {"c1"}}, {"createProveedor", {"P", "999", "n"}},
      {"updateProveedor", {"p1", rec}}, {"deleteProveedor", {"p1"}}, {"createMarca", {"M"}},
      {"updateMarca", {"m1", rec}}, {"deleteMarca", {"m1"}},
      {"searchItems",
       {{{"q", "ray"}, {"categoryId", "c1"}, {"plantillas", {"montura", "lente"}}, {"limit", 20},
         {"sucursalId", "s1"}, {"stocked", true}, {"sort", "reciente"}, {"after", "i0"}}}},
      {"countItems",
       {{{"q", "ray"}, {"categoryId", "c1"}, {"plantillas", {"montura", "lente"}}, {"sucursalId", "s1"},
         {"stocked", true}}}},
      {"getItem", {"i1", "s1"}}, {"createItem", {rec}}, {"updateItem", {"i1", rec}}, {"deleteItem", {"i1"}},
      {"postMovement", {{{"itemId", "i1"}, {"tipo", "ingreso"}, {"cantidad", 2}}}},
      {"postSalidaVenta", {"i1", 1, "ref", "s1"}}, {"undoMovement", {"mv1"}},
      {"listMovements", {{{"limit", 50}, {"tipo", "ingreso"}, {"from", "2026-01-01"}, {"to", "2026-02-01"},
                          {"q", "ray"}, {"id", "mv1"}}}},
      {"postInventarioAjustes", {Json::array({{{"itemId", "i1"}, {"counted", 2}}})}},
      {"createCliente", {"Ana", "Paz", "999", "n", "44556677", "1990-01-01"}}, {"getCliente", {"k1"}},
      {"updateCliente", {"k1", rec}}, {"searchClientes", {"ana", 20, 200}}, {"countClientes", {"ana"}},
      {"searchHistorial", {"ana", {{"limit", 40}, {"from", "2026-01-01"}, {"to", "2026-02-01"}, {"cobro", "pendiente"},
                                   {"offset", 40}}}},
      {"countHistorial", {"ana", {{"from", "2026-01-01"}, {"to", "2026-02-01"}, {"cobro", "pendiente"}}}},
      {"listGafasForCliente", {"k1"}}, {"getGafa", {"g1"}}, {"createGafa", {rec}}, {"updateGafa", {"g1", rec}},
      {"undoGafa", {"g1"}}, {"createCobro", {"g1", {{"monto", 10}, {"medio", "efectivo"}}}},
      {"anularCobro", {"g1", "co1"}}, {"listEncargos", {"listo"}}, {"createEncargo", {"T-1", "n", "g1"}},
      {"createEncargo", {"T-1", "n", "g1", {{"proveedor_id", "p1"}, {"fecha_prometida", "2026-04-01"}, {"costo", 80}}}},
      {"updateEncargo", {"e1", rec}}, {"listEncargosAtrasados", {"s1"}},
      {"advanceEncargo", {"e1"}}, {"stepBackEncargo", {"e1"}},
      {"getCaja", {{{"sucursalId", "s1"}, {"dia", "2026-03-10"}}}},
      {"cerrarCaja", {{{"sucursalId", "s1"}, {"dia", "2026-03-10"}, {"contado", 95.5}, {"nota", "vuelto"}}}},
      {"listCierresCaja", {{{"sucursalId", "s1"}}}}, {"reabrirCierreCaja", {"k1"}}, {"listStaff", {{{"includeInactive", true}}}}, {"createStaff", {rec}},
      {"patchStaff", {"st1", rec}}, {"deleteStaff", {"st1"}}, {"setOwnPin", {"2468", "1357"}},
      {"elevate", {"st1", "2468"}}, {"listAudit", {{{"limit", 10}, {"q", "x"}, {"kind", "venta"},
                                                    {"from", "2026-01-01"}, {"to", "2026-02-01"}}}},
      {"login", {"a@b.pe", "clave"}}, {"selectOptica", {"o1"}}, {"createOptica", {rec}},
      {"completeSetup", {{{"opticaNombre", "Sol"}, {"sucursalNombre", "Centro"}}}},
      {"getReporte",
       {"ventas-periodo", {{"desde", "2026-01-01"}, {"hasta", "2026-01-31"}, {"sucursalId", "s1"}, {"agrupar", "semana"}}}},
      {"exportReporteCsv", {"por-cobrar", {{"sucursalId", "s1"}}}}};

  Recorder recorder;
  auto store = storage::ClientStore::inMemory();
  api::remote::RemoteBackend client(recorder.url(), *store);
  // Calls one operation and returns the requests it caused. An exception is swallowed here, so an
  // operation that fails before sending anything yields an empty list and is not reported by this
  // helper.
  auto send = [&](const std::string& name, const Json& args) {
    try {
      client.call(name, args, {});
    } catch (const std::exception&) {
      // The stand-in's empty answers may not read as records: only the request counts.
    }
    return recorder.take();
  };
  int routed = 0;
  for (std::string_view op : api::operationNames()) {
    const std::string name(op);
    SCOPED_TRACE(name);
    auto sample = samples.find(name);
    // An operation without a sample is called with an empty argument list. One call may cause
    // several requests, and the loop below checks each of them.
    const std::vector<Recorded> requests = send(name, sample == samples.end() ? Json::array() : sample->second);
    for (const Recorded& r : requests) {
      if (serviceOwn(r)) continue;
      const auto call = routeOf(r.method, r.path, r.query, r.body);
      ASSERT_TRUE(call.has_value()) << r.method << ' ' << r.path;
      // listAllItemsForCount has no route of its own: its requests come back as searchItems. Every
      // other operation must return under the name it was sent with.
      EXPECT_EQ(call->operation, name == "listAllItemsForCount" ? "searchItems" : name);
      // The arguments the route rebuilt, sent again, make the very same request.
      const std::vector<Recorded> again = send(call->operation, call->args);
      // Asserted and not just expected, because the next line reads the first element. The rebuilt
      // call must cause one request only, even where the original operation caused several.
      ASSERT_EQ(again.size(), 1u);
      EXPECT_TRUE(again[0] == r) << r.method << ' ' << r.path << " vs " << again[0].path << ' '
                                 << again[0].body.dump() << " from " << call->args.dump();
      ++routed;
    }
  }
  // Operations that send nothing add no comparison, so without this floor the test could pass
  // after checking nothing. The count is of compared requests, not of operations.
  EXPECT_GE(routed, 50);
}

// ---- Against the real service ----

class ShopOnHub : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so without a cluster none of these
    // tests touches the hub.
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
    // The switch is set through a free function and not on one client, so it is put back to online
    // before each test builds its counters.
    api::setOffline(false);
  }
  struct Counter {
    // The backend is built on `*store`. Holding the store by pointer keeps its address when a
    // Counter is moved, for example into a vector, and declaring it first means the backend is
    // destroyed before it.
    std::unique_ptr<storage::ClientStore> store;
    std::unique_ptr<api::remote::RemoteBackend> backend;
    Json call(const std::string& name, const Json& args, const services::CallContext& ctx = {}) {
      return backend->call(name, args, ctx);
    }
  };
  // A counter signed in as `email`; when `like` is given, on its óptica and branch.
  Counter counter(const std::string& email, const Counter* like = nullptr) {
    Counter c{storage::ClientStore::inMemory(), nullptr};
    c.backend = std::make_unique<api::remote::RemoteBackend>(hubRun.url(), *c.store);
    c.call("login", Json::array({email, pgtest::kTestPassword}));
    if (like) {
      // Copied after the login, so nothing the login writes can replace them. Only these two keys
      // are taken over: the new counter keeps its own session. A key that `like` has not set is
      // left alone.
      for (const char* key : {api::kKeyActiveOptica, api::kKeyActiveSucursal}) {
        if (auto v = like->store->get(key)) c.store->set(key, *v);
      }
    }
    return c;
  }
  // Signs in and runs the setup with one branch, Centro. Later calls work on that óptica and
  // branch, and counter() can copy both from this counter's store.
  Counter newOptica(const std::string& email, const std::string& nombre) {
    Counter c = counter(email);
    c.call("completeSetup", Json::array({{{"opticaNombre", nombre}, {"sucursalNombre", "Centro"}}}));
    return c;
  }
  // Returns the status and text of a refusal, or 0 and an empty text when the call went through,
  // so comparing with 0 asserts success. Only ApiError is caught; another exception leaves the
  // helper and fails the test.
  static std::pair<int, std::string> refusal(const std::function<void()>& call) {
    try {
      call();
    } catch (const domain::ApiError& e) {
      return {e.status(), e.what()};
    }
    return {0, ""};
  }
  // Creates a frame priced 320 and, when `units` is above zero, books them in as a stock entry.
  // The code is derived from the name, "RayBan" giving "M-RayBan", so frames of different names
  // differ in both. Zero units leaves the item without stock.
  static std::string frame(Counter& c, const std::string& nombre, int units) {
    const Json item = c.call("createItem", Json::array({{{"category_id", "cat-montura"}, {"nombre", nombre},
                                                          {"codigo", "M-" + nombre}, {"precio", 320}}}));
    if (units > 0) c.call("postMovement", Json::array({{{"itemId", item["id"]}, {"tipo", "ingreso"}, {"cantidad", units}}}));
    return item["id"];
  }
  // Sells one unit together with lenses at 180. With an item from frame() the total is 320 + 180 =
  // 500, the figure that the payment and report tests count on.
  static Json sale(Counter& c, const std::string& cliente, const std::string& item) {
    return c.call("createGafa", Json::array({{{"clienteId", cliente},
                                              {"items", Json::array({{{"itemId", item}, {"cantidad", 1}}})},
                                              {"lunas", {{"tipo_foco", "Monofocal"}, {"precio", 180}}}}}));
  }

  // GoogleTest builds a new fixture object for each test, so each has its own RunningHub member
  // and the tests can reuse the same e-mails and shop names.
  pgtest::RunningHub hubRun;
};

TEST_F(ShopOnHub, ACountersDayRunsTheShopsOwnOperations) {
  Counter sol = newOptica("ana@sol.pe", "Óptica Sol");
  const std::string item = frame(sol, "RayBan", 2);
  const Json cliente = sol.call("createCliente", Json::array({"Lucía", "Quispe", "987654321"}));
  // Search folds letter case on the service as in the shop's own file.
  EXPECT_EQ(sol.call("searchClientes", Json::array({"QUISPE", 10})).size(), 1u);
  EXPECT_EQ(sol.call("searchItems", Json::array({{{"q", "rayban"}}})).size(), 1u);

  const Json venta = sale(sol, cliente["id"], item);
  EXPECT_EQ(venta["items"].size(), 1u);
  // Pays 200 of the 500, which leaves 300 owed; the payment of 1000 tried next is therefore too
  // large.
  const Json paid = sol.call("createCobro", Json::array({venta["id"], {{"monto", 200}, {"medio", "efectivo"}}}));
  EXPECT_EQ(paid["cobros"].size(), 1u);
  // A payment beyond what is owed is the shop's own refusal, with its own text.
  const auto [status, message] =
      refusal([&] { sol.call("createCobro", Json::array({venta["id"], {{"monto", 1000}, {"medio", "efectivo"}}})); });
  EXPECT_GE(status, 400);
  EXPECT_FALSE(message.empty());
  // Two units came in and one was sold. The refused payment changed nothing in the stock.
  EXPECT_EQ(sol.call("getItem", Json::array({item}))["stock_actual"], 1);
  EXPECT_EQ(sol.call("searchHistorial", Json::array({"lucía", Json::object()})).size(), 1u);

  // Undo is refused until the owner allows it, then restores the stock.
  EXPECT_EQ(refusal([&] { sol.call("undoGafa", Json::array({venta["id"]})); }).first, 403);
  sol.call("setAllowUndo", Json::array({true}));
  sol.call("undoGafa", Json::array({venta["id"]}));
  // The count goes from 1 back to 2 only now: the first undo, refused with 403, had left the sale
  // in place.
  EXPECT_EQ(sol.call("getItem", Json::array({item}))["stock_actual"], 2);
  EXPECT_FALSE(sol.call("listMovements", Json::array({Json::object()})).empty());
}

// The reports come from the óptica's own schema, through the same operation and the
// same CSV writer as in the shop's file.
TEST_F(ShopOnHub, TheOwnersReportsReadTheOpticasSales) {
  Counter sol = newOptica("ana@sol.pe", "Óptica Sol");
  const std::string item = frame(sol, "RayBan", 2);
  const std::string cliente = sol.call("createCliente", Json::array({"Lucía", "Quispe", "987654321"}))["id"];
  const Json venta = sale(sol, cliente, item);
  sol.call("createCobro", Json::array({venta["id"], {{"monto", 200}, {"medio", "yape"}}}));

  const Json medios = sol.call("getReporte", Json::array({"por-medio", Json::object()}));
  // Five rows come back although there is a single payment, so methods without payments are listed
  // too. The size is asserted before a row is read by its index.
  ASSERT_EQ(medios["filas"].size(), 5u);
  EXPECT_EQ(medios["filas"][1], Json::array({"Yape", 1, 200.0, 0, 0.0}));
  const Json cuentas = sol.call("getReporte", Json::array({"por-cobrar", Json::object()}));
  ASSERT_EQ(cuentas["filas"].size(), 1u);
  EXPECT_EQ(cuentas["filas"][0][3], "987654321");
  // Column 7 holds what is still owed: 320 for the frame plus 180 for the lenses, less the 200
  // paid, is 300. Column 3, checked above, is the client's phone.
  EXPECT_EQ(cuentas["filas"][0][7], 300.0);
  const Json file = sol.call("exportReporteCsv", Json::array({"por-cobrar", Json::object()}));
  EXPECT_EQ(file["filas"], 1);
  // The CSV writes the same balance with two decimals, so the text is searched for "300.00" and
  // not for the bare number.
  EXPECT_NE(file["contenido"].get<std::string>().find("300.00"), std::string::npos);
  // An unknown report name has to fail. Any exception type is accepted, since the client or the
  // service may be the one to refuse it.
  EXPECT_ANY_THROW(sol.call("getReporte", Json::array({"nada", Json::object()})));
}

// A lab order with its laboratory, promised day and cost, through the service as at the
// shop's own file: the cost follows the purchase-price switch (refused and never sent
// while it is off), a changed promise takes the order off the late list, and the change
// is in the activity feed.
TEST_F(ShopOnHub, ALabOrderCarriesItsLaboratoryPromisedDayAndCost) {
  Counter sol = newOptica("ana@sol.pe", "Óptica Sol");
  const Json lab = sol.call("createProveedor", Json::array({"Laboratorio Visión", "987000111", nullptr}));
  const std::string item = frame(sol, "RayBan", 1);
  // The phone is entered with spaces on purpose: the order read back below must show it as
  // "987654321".
  const Json cliente = sol.call("createCliente", Json::array({"Lucía", "Quispe", "987 654 321"}));
  const Json venta = sale(sol, cliente["id"], item);
  // A promised day in 2020 is past on whatever day the test runs, so the order is late at once;
  // 2099 is used later for the opposite case.
  const Json detalles = {{"proveedor_id", lab["id"]}, {"fecha_prometida", "2020-01-02"}, {"costo", 85.5}};

  // Status and text are compared together. The refused attempt must also leave no order behind,
  // which the lists further down show by holding exactly one.
  EXPECT_EQ(refusal([&] { sol.call("createEncargo", Json::array({"T-1", nullptr, venta["id"], detalles})); }),
            std::make_pair(403, std::string("No tienes permiso")));
  sol.call("setAllowPrecioCompra", Json::array({true}));
  const Json order = sol.call("createEncargo", Json::array({"T-1", nullptr, venta["id"], detalles}));
  EXPECT_EQ(order["proveedor_id"], lab["id"]);
  EXPECT_EQ(order["proveedor_nombre"], "Laboratorio Visión");
  EXPECT_EQ(order["fecha_prometida"], "2020-01-02");
  EXPECT_EQ(order["costo"], 85.5);
  EXPECT_EQ(order["cliente_nombre"], "Lucía");
  EXPECT_EQ(order["cliente_telefono"], "987654321");

  const std::string sucursal = order["sucursal_id"];
  const Json late = sol.call("listEncargosAtrasados", Json::array({sucursal}));
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0]["id"], order["id"]);
  // Sends the promised day alone. Fields missing from the change keep their value, which the cost
  // check after it confirms.
  const Json moved = sol.call("updateEncargo", Json::array({order["id"], {{"fecha_prometida", "2099-12-31"}}}));
  EXPECT_EQ(moved["fecha_prometida"], "2099-12-31");
  EXPECT_EQ(moved["costo"], 85.5);  // kept
  EXPECT_TRUE(sol.call("listEncargosAtrasados", Json::array({sucursal})).empty());
  int changes = 0;
  // Counts only this order's entries with the action "detalles". The result has to be 1: the
  // change of day is recorded once, and creating the order is not counted as such a change.
  for (const Json& e : sol.call("listAudit", Json::array({{{"kind", "venta"}}}))) {
    if (e["action"] == "detalles" && e["entity_id"] == order["id"]) ++changes;
  }
  EXPECT_EQ(changes, 1);

  sol.call("setAllowPrecioCompra", Json::array({false}));
  const Json hidden = sol.call("listEncargos", Json::array());
  ASSERT_EQ(hidden.size(), 1u);
  // With the switch off again the cost is left out of the record altogether, not sent as null,
  // while the laboratory's name stays visible.
  EXPECT_FALSE(hidden[0].contains("costo"));
  EXPECT_EQ(hidden[0]["proveedor_nombre"], "Laboratorio Visión");
}

// The cash of a day closed through the service: the same figures, the close stored in
// the óptica's schema, a second close refused with the shop's own text, and the close
// listed and reopened by the owner.
TEST_F(ShopOnHub, ADayOfPaymentsIsClosedOnTheService) {
  Counter sol = newOptica("ana@sol.pe", "Óptica Sol");
  const std::string item = frame(sol, "RayBan", 2);
  const Json cliente = sol.call("createCliente", Json::array({"Lucía", "Quispe", "987654321"}));
  const Json venta = sale(sol, cliente["id"], item);
  sol.call("createCobro", Json::array({venta["id"], {{"monto", 120}, {"medio", "efectivo"}}}));
  sol.call("createCobro", Json::array({venta["id"], {{"monto", 80}, {"medio", "yape"}}}));
  // A payment that is voided two lines down. The answer carries the sale's whole list of payments,
  // and the one just made is its last element.
  const Json mistaken = sol.call("createCobro", Json::array({venta["id"], {{"monto", 50}, {"medio", "efectivo"}}}));
  sol.call("setAllowAnularCobro", Json::array({true}));
  sol.call("anularCobro", Json::array({venta["id"], mistaken["cobros"].back()["id"]}));

  const Json caja = sol.call("getCaja", Json::array({Json::object()}));
  // Expected cash is the 120 alone: the 80 went by Yape and the 50 in cash was voided. The total
  // adds both valid payments, 120 + 80 = 200, and the voided one is listed apart.
  EXPECT_EQ(caja["esperado_efectivo"], 120.0);
  EXPECT_EQ(caja["total"], 200.0);
  EXPECT_EQ(caja["anulados"].size(), 1u);
  const Json cierre = sol.call("cerrarCaja", Json::array({{{"contado", 110}, {"nota", "Faltan 10"}}}));
  // The difference is counted less expected, 110 - 120 = -10, so a shortage is negative.
  EXPECT_EQ(cierre["diferencia"], -10.0);
  EXPECT_EQ(sol.call("getCaja", Json::array({Json::object()}))["cierre"]["id"], cierre["id"]);
  const auto [status, message] = refusal([&] { sol.call("cerrarCaja", Json::array({{{"contado", 1}}})); });
  EXPECT_GE(status, 400);
  EXPECT_EQ(message, "La caja de este día ya está cerrada");
  // Still one entry, so the refused second close stored nothing.
  ASSERT_EQ(sol.call("listCierresCaja", Json::array({Json::object()})).size(), 1u);
  // Reopening keeps the close and marks it with the time in `reabierto_at`; the record is
  // returned, not removed.
  EXPECT_FALSE(sol.call("reabrirCierreCaja", Json::array({cierre["id"]}))["reabierto_at"].is_null());
}

// The page names a user's action with a key and keeps it until the action succeeds, so
// a press after a lost answer sends the same key. The service answers an applied write
// once more without applying it again; a refused write leaves nothing behind, so the
// same press after the cause is mended runs.
TEST_F(ShopOnHub, ARepeatedSaleWithItsActionKeyIsAppliedOnceAndARefusalDoesNotPinTheKey) {
  Counter sol = newOptica("ana@sol.pe", "Óptica Sol");
  // Starts with zero units so that the first press is refused for lack of stock, with the very
  // input and key that must succeed later.
  const std::string item = frame(sol, "RayBan", 0);
  const std::string cliente = sol.call("createCliente", Json::array({"Lucía", "Quispe"}))["id"];
  services::CallContext press;
  press.idempotencyKey = "accion-venta-1:0a1b2c";
  const Json input = Json::array({{{"clienteId", cliente},
                                   {"items", Json::array({{{"itemId", item}, {"cantidad", 1}}})},
                                   {"lunas", {{"tipo_foco", "Monofocal"}, {"precio", 180}}}}});
  // No stock yet: refused, and the key is free again.
  EXPECT_GE(refusal([&] { sol.call("createGafa", input, press); }).first, 400);
  sol.call("postMovement", Json::array({{{"itemId", item}, {"tipo", "ingreso"}, {"cantidad", 2}}}));
  const Json first = sol.call("createGafa", input, press);
  // Same key and same input after a success: the stored answer comes back with the same sale id.
  // Stock stays at 2 - 1 = 1 and the client has one sale.
  const Json again = sol.call("createGafa", input, press);
  EXPECT_EQ(again["id"], first["id"]);
  EXPECT_EQ(sol.call("getItem", Json::array({item}))["stock_actual"], 1);
  EXPECT_EQ(sol.call("listGafasForCliente", Json::array({cliente})).size(), 1u);
  // Without the key the same input is another sale.
  EXPECT_NE(sol.call("createGafa", input)["id"], first["id"]);
  // Both units are gone after two real sales, the keyed one and the one without a key; the
  // repeated press took none.
  EXPECT_EQ(sol.call("getItem", Json::array({item}))["stock_actual"], 0);
}

TEST_F(ShopOnHub, TheWizardsDemoShopIsSeededByTheProgramsOwnSeed) {
  // Uses counter() and not newOptica() because the setup itself is under test here, with
  // `withDemo` added; a shop set up beforehand would not go through that path.
  Counter demo = counter("ana@sol.pe");
  const Json sucursal = demo.call(
      "completeSetup", Json::array({{{"opticaNombre", "Demo"}, {"sucursalNombre", "Centro"}, {"withDemo", true}}}));
  EXPECT_EQ(sucursal["nombre"], "Centro");
  EXPECT_FALSE(demo.call("searchItems", Json::array({Json::object()})).empty());
  EXPECT_FALSE(demo.call("searchClientes", Json::array({"", 50})).empty());
  EXPECT_FALSE(demo.call("searchHistorial", Json::array({"", Json::object()})).empty());
}

TEST_F(ShopOnHub, TwoBranchesShareTheCatalogAndKeepTheirOwnStock) {
  Counter centro = newOptica("ana@sol.pe", "Óptica Sol");
  const Json norte = centro.call("createSucursal", Json::array({"Norte"}));
  Counter atNorte = counter("ana@sol.pe", &centro);
  // The copied keys put this counter on the same óptica and on Centro; overwriting the branch
  // moves it to Norte. The first counter stays on Centro, so each reads its own branch's stock.
  atNorte.store->set(api::kKeyActiveSucursal, norte["id"].get<std::string>());

  const std::string item = frame(centro, "Vogue", 3);
  const Json seenNorte = atNorte.call("getItem", Json::array({item}));
  EXPECT_EQ(seenNorte["nombre"], "Vogue");  // one catalog
  EXPECT_EQ(seenNorte["stock_actual"], 0);         // its own stock
  EXPECT_EQ(centro.call("getItem", Json::array({item}))["stock_actual"], 3);
  atNorte.call("postMovement", Json::array({{{"itemId", item}, {"tipo", "ingreso"}, {"cantidad", 1}}}));
  EXPECT_EQ(atNorte.call("getItem", Json::array({item}))["stock_actual"], 1);
  EXPECT_EQ(centro.call("getItem", Json::array({item}))["stock_actual"], 3);

  // Another account's óptica neither reads nor lists any of it.
  Counter luna = newOptica("beto@luna.pe", "Óptica Luna");
  EXPECT_TRUE(luna.call("searchItems", Json::array({Json::object()})).empty());
  // The id does not exist in this óptica's own data, and that is not a refusal: the call succeeds,
  // and the next line shows that the answer is null.
  EXPECT_EQ(refusal([&] { luna.call("getItem", Json::array({item})); }).first, 0);
  EXPECT_TRUE(luna.call("getItem", Json::array({item})).is_null());
  // Points this client at the other óptica while its session is still that of its own account. The
  // service must check the account against the óptica named in the request, so both the read and
  // the deletion get 403.
  luna.store->set(api::kKeyActiveOptica, *centro.store->get(api::kKeyActiveOptica));
  EXPECT_EQ(refusal([&] { luna.call("getItem", Json::array({item})); }).first, 403);
  EXPECT_EQ(refusal([&] { luna.call("deleteItem", Json::array({item})); }).first, 403);
  EXPECT_EQ(centro.call("getItem", Json::array({item}))["stock_actual"], 3);
}

TEST_F(ShopOnHub, ConcurrentSalesOfTheLastFrameFromTwoCountersExactlyOneSucceeds) {
  Counter first = newOptica("ana@sol.pe", "Óptica Sol");
  Counter second = counter("ana@sol.pe", &first);
  const std::string cliente = first.call("createCliente", Json::array({"Ana", "Paz"}))["id"];
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // A new frame with one unit for each round. The round number in the name also keeps the codes
    // apart, "M-Ultima0", "M-Ultima1" and so on.
    const std::string item = frame(first, "Ultima" + std::to_string(round), 1);
    std::atomic<int> sold{0}, refused{0};
    // Runs on both threads, hence the atomic counters. Only the service's refusal counts as the
    // losing sale; another exception would leave the thread function and end the whole test
    // program.
    auto sell = [&](Counter& c) {
      try {
        sale(c, cliente, item);
        ++sold;
      } catch (const domain::ApiError&) {
        ++refused;
      }
    };
    std::thread a([&] { sell(first); });
    std::thread b([&] { sell(second); });
    a.join();
    b.join();
    EXPECT_EQ(sold.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    // Zero and not -1: the losing sale must not have taken a unit that was no longer there.
    EXPECT_EQ(first.call("getItem", Json::array({item}))["stock_actual"], 0);
  }
}

// Two counters take the whole balance of one sale at the same moment: one payment is
// recorded, the other refused, and the payments never exceed the sale's total.
TEST_F(ShopOnHub, ConcurrentPaymentsOfTheWholeBalanceNeverExceedTheTotal) {
  Counter first = newOptica("ana@sol.pe", "Óptica Sol");
  Counter second = counter("ana@sol.pe", &first);
  const std::string cliente = first.call("createCliente", Json::array({"Ana", "Paz"}))["id"];
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Each round has its own sale of 500 and its own frame, so payments of an earlier round cannot
    // influence the balance being fought over.
    const Json venta = sale(first, cliente, frame(first, "Pago" + std::to_string(round), 1));
    const Json whole = {{"monto", 500}, {"medio", "efectivo"}};  // frame 320 + lenses 180
    std::atomic<int> paid{0}, refused{0};
    auto pay = [&](Counter& c) {
      try {
        c.call("createCobro", Json::array({venta["id"], whole}));
        ++paid;
      } catch (const domain::ApiError&) {
        ++refused;
      }
    };
    std::thread a([&] { pay(first); });
    std::thread b([&] { pay(second); });
    a.join();
    b.join();
    EXPECT_EQ(paid.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    // Reads the sale back from the service, because the counts above show only what the clients
    // were told, not what was stored.
    EXPECT_EQ(first.call("getGafa", Json::array({venta["id"]}))["cobros"].size(), 1u);
  }
}

TEST_F(ShopOnHub, CountersSellingOneStockedItemAtOnceAllSucceedAndEachSaleCountsOnce) {
  Counter first = newOptica("ana@sol.pe", "Óptica Sol");
  const std::string cliente = first.call("createCliente", Json::array({"Ana", "Paz"}))["id"];
  const std::string item = frame(first, "Popular", 100);
  constexpr int kCounters = 4, kSales = 8;
  std::vector<Counter> counters;
  // All counters are signed in before a thread starts. Each thread then uses its own store and
  // backend, so the contention is in the service and not inside a shared client.
  for (int i = 0; i < kCounters; ++i) counters.push_back(counter("ana@sol.pe", &first));
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (auto& c : counters) {
    // The lambda refers to an element of the vector, which is why nothing is added to it until all
    // threads have been joined.
    threads.emplace_back([&] {
      for (int n = 0; n < kSales; ++n) {
        try {
          sale(c, cliente, item);
        } catch (const std::exception&) {
          // Caught inside the loop, so one failed sale does not cut short the remaining ones. With
          // 100 units for 32 sales there is no reason for a refusal, and any failure counts.
          ++failed;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed.load(), 0);
  // 4 counters with 8 sales each make 32, so 68 units must remain. A lost update would leave more,
  // a sale applied twice fewer; the number of stored sales is checked next to it.
  EXPECT_EQ(first.call("getItem", Json::array({item}))["stock_actual"], 100 - kCounters * kSales);
  EXPECT_EQ(first.call("listGafasForCliente", Json::array({cliente})).size(), static_cast<std::size_t>(kCounters * kSales));
}

TEST_F(ShopOnHub, PinsAndElevationHoldAcrossRequestsAndCounters) {
  Counter owner = newOptica("ana@sol.pe", "Óptica Sol");
  const Json staff = owner.call("listStaff", Json::array({Json::object()}));
  ASSERT_FALSE(staff.empty());
  // The new óptica's first staff entry is the member whose PIN and elevation the rest of the test
  // uses.
  const std::string ownerId = staff[0]["id"];
  // The context is filled by position: staff member, PIN, elevation token. No PIN exists yet, so
  // only the member is named and no current PIN is passed.
  owner.call("setOwnPin", Json::array({"2468"}), {ownerId, std::nullopt, std::nullopt});
  const Json grant = owner.call("elevate", Json::array({ownerId, "2468"}));
  // Carries nothing but the token, so whatever this context opens is opened by the grant and not
  // by a member's PIN.
  const services::CallContext elevated{std::nullopt, std::nullopt, grant["token"].get<std::string>()};
  owner.call("setRequirePin", Json::array({true}), elevated);
  // The óptica's record and `me` follow the shop's own rules for the acting member.
  const Json me = owner.call("getMe", Json::array(), elevated);
  EXPECT_EQ(me["opticas"][0]["require_pin"], 1);
  EXPECT_EQ(me["elevated"], true);
  EXPECT_FALSE(me["capabilities"].empty());

  // Another counter (another connection of the pool, another thread) sees the switch at once.
  Counter other = counter("ana@sol.pe", &owner);
  const auto anonymous = refusal([&] { other.call("createCliente", Json::array({"Ana", "Paz"})); });
  // 401, because the switch is on and the request names no member; the same call with member and
  // PIN goes through right after. The owner-only read below gets 403 instead, for want of
  // permission.
  EXPECT_EQ(anonymous.first, 401);
  EXPECT_EQ(refusal([&] {
              other.call("createCliente", Json::array({"Ana", "Paz"}), {ownerId, std::string("2468"), std::nullopt});
            }).first,
            0);
  // The owner's elevation, issued through one counter, opens owner-only reads on the other.
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()})); }).first, 403);
  // The token came from the first counter's session and is sent here under another one. It is
  // accepted because grants are looked up by óptica and token, and the session that made it still
  // lives.
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()}), elevated); }).first, 0);
  // Locking ends it for every counter.
  owner.call("bloquear", Json::array(), elevated);
  // The client still sends the same token, but the grant behind it is gone, so the read that
  // worked a moment ago is refused again.
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()}), elevated); }).first, 403);
}

}  // namespace
}  // namespace zelmora::hub
