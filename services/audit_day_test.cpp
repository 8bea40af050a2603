// A counter's day through the real operations, then the activity feed: every change
// leaves its event (who, where, which record) and each event reads and links as the
// owner expects; a refused change leaves none.
#include <map>

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/audit.h"
#include "services/audit_feed_rules.h"
#include "services/catalog_items.h"
#include "services/catalog_marcas.h"
#include "services/catalog_proveedores.h"
#include "services/clientes.h"
#include "services/cobros.h"
#include "services/encargos.h"
#include "services/gafas.h"
#include "services/inventario.h"
#include "services/movements.h"
#include "services/settings.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"

namespace zelmora::services {
namespace {

using testing::addItem;
using testing::addStock;

class CounterDay : public testing::LocalFixture {
 protected:
  void SetUp() override {
    owner = addOwner();
    seller = addStaff("vendedor", "", "Vera", "Ruiz");
    branch = addSucursal("Centro");
    frame = addItem(*this, "cat-montura", "Aviador Dorado", 320, "AV-1");
    addStock(*this, frame, branch, 3);
    setSetting(kKeyAllowUndo, "1");
  }

  // The feed as the owner reads it ("Todos", newest first) and as the page turns it into
  // lines and links.
  std::vector<Json> feed(const char* kind = "") {
    std::vector<Json> out;
    for (const domain::AuditEvent& e : listAudit(local, nobody(), Json{{"kind", kind}, {"limit", 500}})) {
      out.push_back(toJson(e));
    }
    return out;
  }

  std::string owner, seller, branch, frame;
};

TEST_F(CounterDay, EveryChangeWritesItsEventAndTheFeedLinksToItsRecord) {
  const CallContext vera = as(seller);
  const CallContext duena = as(owner);

  const domain::Cliente ana = createCliente(local, vera, "Ana", "Chávez");
  clock.advance(1000);
  updateCliente(local, vera, ana.id, Json{{"telefono", "987654321"}});
  clock.advance(1000);
  Json sale = testing::saleInput(ana.id, frame, 200);
  sale["cobro"] = {{"monto", 100}, {"medio", "yape"}};
  const domain::Gafa gafa = createGafa(local, vera, sale);
  clock.advance(1000);
  const domain::Gafa paid = createCobro(local, vera, gafa.id, Json{{"monto", 50}, {"medio", "efectivo"}});
  clock.advance(1000);
  const domain::Encargo order = createEncargo(local, vera, "0042", Json(), gafa.id);
  for (int step = 0; step < 3; ++step) {
    clock.advance(1000);
    advanceEncargo(local, vera, order.id);
  }
  clock.advance(1000);
  const auto proveedor = createProveedor(local, duena, "Lab Norte", Json(), Json());
  clock.advance(1000);
  const std::string entry =
      postMovement(local, duena, Json{{"itemId", frame}, {"tipo", "ingreso"}, {"cantidad", 2}, {"proveedorId", proveedor->id}});
  clock.advance(1000);
  postInventarioAjustes(local, duena, Json::array({{{"itemId", frame}, {"counted", 7}}}));
  clock.advance(1000);
  undoMovement(local, duena, entry);
  clock.advance(1000);
  updateItem(local, duena, frame, Json{{"precio", 350}});
  clock.advance(1000);
  createMarca(local, duena, "Andina");
  clock.advance(1000);
  setAllowUndo(local, duena, true);
  clock.advance(1000);
  const domain::Sucursal norte = createSucursal(local, duena, Json("Norte"));
  clock.advance(1000);
  anularCobro(local, duena, gafa.id, paid.cobros.back().id);

  // What the feed shows, oldest first: (title, detail, link).
  struct Line {
    std::string title, detail, link;
  };
  std::vector<Line> lines;
  const std::vector<Json> events = feed();
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    lines.push_back({auditTitle(*it), auditDetail(*it), auditLink(*it).value_or("")});
  }
  const std::string toSale = "/ventas?gafa=" + gafa.id;
  const std::vector<Line> expected = {
      {"Vera Ruiz · Creó un paciente", "Ana Chávez", "/clientes?cliente=" + ana.id},
      {"Vera Ruiz · Actualizó un paciente", "Ana Chávez", "/clientes?cliente=" + ana.id},
      {"Vera Ruiz · Registró una venta", "Ana Chávez", toSale},
      {"Vera Ruiz · Cobró", "Yape S/ 100.00 · Ana Chávez", toSale},
      {"Vera Ruiz · Cobró", "Efectivo S/ 50.00 · Ana Chávez", toSale},
      {"Vera Ruiz · Envió un encargo al laboratorio", "Ana Chávez · 0042", "/encargos?encargo=" + order.id},
      {"Vera Ruiz · Recibió un encargo del laboratorio", "Ana Chávez · 0042", "/encargos?encargo=" + order.id},
      {"Vera Ruiz · Marcó listo un encargo", "Ana Chávez · 0042", "/encargos?encargo=" + order.id},
      {"Vera Ruiz · Entregó un encargo", "Ana Chávez · 0042", "/encargos?encargo=" + order.id},
      {"Mi Óptica · Creó un proveedor", "Lab Norte", "/catalogo?tab=proveedores"},
      {"Mi Óptica · Registró un movimiento", "Aviador Dorado · AV-1", "/movimientos?movimiento=" + entry},
      {"Mi Óptica · Corrigió el stock en un conteo", "Aviador Dorado · AV-1", ""},  // link checked below
      {"Mi Óptica · Deshizo un movimiento", "Aviador Dorado · AV-1", "/movimientos?movimiento=" + entry},
      {"Mi Óptica · Cambió el precio de un artículo", "Aviador Dorado · AV-1", "/catalogo?item=" + frame},
      {"Mi Óptica · Creó una marca", "Andina", "/catalogo?tab=marcas"},
      {"Mi Óptica · Cambió la configuración", "Permitir deshacer", "/cuenta"},
      {"Mi Óptica · Creó una sucursal", "Norte", "/cuenta/sucursales"},
      {"Mi Óptica · Anuló un cobro", "Efectivo S/ 50.00 · Ana Chávez", toSale},
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(lines[i].title, expected[i].title) << i;
    EXPECT_EQ(lines[i].detail, expected[i].detail) << i;
    if (!expected[i].link.empty()) EXPECT_EQ(lines[i].link, expected[i].link) << i;
  }
  EXPECT_EQ(lines[11].link.rfind("/movimientos?movimiento=", 0), 0u);

  // Who, where and which record are stored with each event: the new branch's own event
  // is recorded there, everything else at the branch of the day.
  const Json rows = db.select("SELECT actor_id, entity_id, sucursal_id, entity_type FROM audit_events");
  for (const Json& r : rows) {
    EXPECT_TRUE(r["actor_id"].is_string()) << r.dump();
    EXPECT_TRUE(r["entity_id"].is_string()) << r.dump();
    EXPECT_EQ(r["sucursal_id"], r["entity_type"] == "sucursal" ? norte.id : branch) << r.dump();
  }

  // The filter chips show them by kind.
  std::map<std::string, std::size_t> byKind;
  for (const char* kind : {"venta", "cobro", "paciente", "stock"}) byKind[kind] = feed(kind).size();
  EXPECT_EQ(byKind["venta"], 5u);     // the sale and its lab order's four events
  EXPECT_EQ(byKind["cobro"], 3u);
  EXPECT_EQ(byKind["paciente"], 2u);
  EXPECT_EQ(byKind["stock"], 6u);     // supplier, entry, count, undo, price, brand
  for (const auto& [kind, n] : byKind) {
    for (const Json& e : feed(kind.c_str())) EXPECT_TRUE(auditMatchesKind(e, kind)) << kind << e.dump();
  }

  // Undoing the sale is the last event of the day; it still names the sale it undid.
  clock.advance(1000);
  undoGafa(local, duena, gafa.id);
  const Json last = feed().front();
  EXPECT_EQ(auditTitle(last), "Mi Óptica · Deshizo una venta");
  EXPECT_EQ(auditLink(last).value_or(""), toSale);
}

TEST_F(CounterDay, ARefusedChangeLeavesNoEvent) {
  const domain::Cliente ana = createCliente(local, as(seller), "Ana", "Chávez");
  const domain::Gafa gafa = createGafa(local, as(seller), testing::saleInput(ana.id, frame, 100));
  const int before = count("audit_events");

  // Over the balance, a second sale of the last frames, a sale's stock-out undone alone.
  EXPECT_THROW(createCobro(local, as(seller), gafa.id, Json{{"monto", 9999}, {"medio", "yape"}}), domain::ServiceError);
  EXPECT_THROW(createGafa(local, as(seller), testing::saleInput("no-such-patient", frame)), domain::ServiceError);
  EXPECT_THROW(undoMovement(local, as(owner), gafa.items.at(0).movement_id), domain::ServiceError);
  EXPECT_THROW(updateCliente(local, as(seller), ana.id, Json{{"nombre", "  "}}), domain::ServiceError);
  EXPECT_EQ(count("audit_events"), before);
}

}  // namespace
}  // namespace zelmora::services
