#include "services/encargos.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/gafas.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;
using ::zelmora::matchers::Raises;

class EncargosTest : public testing::LocalFixture {};

TEST_F(EncargosTest, AdvancesOneStepAtATimeUntilDelivered) {
  addSucursal("Centro");
  const Json created = toJson(createEncargo(local, nobody(), " T-001 ", ""));
  EXPECT_EQ(created["ticket"], " T-001 ");  // kept as received
  EXPECT_TRUE(created["notas"].is_null());
  EXPECT_EQ(created["status"], "enviado");
  const std::string id = created["id"];
  for (const char* next : {"recibido", "listo", "entregado"}) {
    clock.advance(1000);
    const Json e = toJson(advanceEncargo(local, nobody(), id));
    EXPECT_EQ(e["status"], next);
    EXPECT_NE(e["updated_at"], created["updated_at"]);
  }
  EXPECT_THAT([&] { advanceEncargo(local, nobody(), id); }, Raises<domain::ServiceError>("Encargo ya entregado"));
  const std::string open = toJson(createEncargo(local, nobody(), "T-002"))["id"];
  ASSERT_EQ(listEncargos(local, nobody()).size(), 1u);
  EXPECT_EQ(listEncargos(local, nobody())[0].id, open);
  ASSERT_EQ(listEncargos(local, nobody(), "entregado").size(), 1u);
  EXPECT_EQ(listEncargos(local, nobody(), "entregado")[0].id, id);
}

TEST_F(EncargosTest, BelongsToItsBranchAndNeedsTheSalesCapability) {
  EXPECT_THAT([&] { listEncargos(local, nobody()); }, Raises<domain::ServiceError>("No hay sucursal activa"));
  addSucursal("Centro");
  const std::string id = toJson(createEncargo(local, nobody(), "T-1", "urgente"))["id"];
  setActiveSucursal(local, addSucursal("Norte"));
  EXPECT_TRUE(listEncargos(local, nobody()).empty());
  EXPECT_THAT([&] { advanceEncargo(local, nobody(), id); }, Raises<domain::ServiceError>("Encargo no encontrado"));
  const std::string opto = addStaff("optometra");
  EXPECT_THAT([&] { createEncargo(local, as(opto), "T-2"); }, RaisesApiError(403, "No tienes permiso"));
}

TEST_F(EncargosTest, LinksToItsSaleUntilTheSaleIsUndone) {
  using testing::addCliente;
  using testing::addItem;
  using testing::addStock;
  const std::string sucursal = addSucursal("Centro");
  const std::string frame = addItem(*this, "cat-montura", "Aro Titanio", 250);
  addStock(*this, frame, sucursal, 1);
  const std::string gafa = toJson(createGafa(
      local, nobody(), testing::saleInput(addCliente(*this, "Ana", "Ríos"), frame)))["id"];

  const Json plain = toJson(createEncargo(local, nobody(), "T-1", Json(), std::string()));
  EXPECT_TRUE(plain["gafa_id"].is_null());  // an empty id is no link
  const Json linked = toJson(createEncargo(local, nobody(), "Venta de Ana", "urgente", gafa));
  EXPECT_EQ(linked["gafa_id"], gafa);
  clock.advance(1000);  // the advanced order is the most recently changed
  EXPECT_EQ(toJson(advanceEncargo(local, nobody(), linked["id"]))["gafa_id"], gafa);
  EXPECT_EQ(listEncargos(local, nobody())[0].gafa_id, gafa);

  EXPECT_THAT([&] { createEncargo(local, nobody(), "T-2", Json(), std::string("no-existe")); }, Raises<domain::ServiceError>("Venta no encontrada"));
  EXPECT_EQ(count("encargos"), 2);

  setSetting("allow_undo", "1");
  undoGafa(local, nobody(), gafa);
  const Json kept = row("encargos", linked["id"]);
  EXPECT_EQ(kept["status"], "recibido");
  EXPECT_TRUE(kept["gafa_id"].is_null());
}

TEST_F(EncargosTest, TheOwnerStepsAnOrderBackWithAnAuditEvent) {
  addSucursal("Centro");
  const std::string owner = addOwner("2468");
  const std::string seller = addStaff("vendedor", "1111", "Luis");
  const std::string id = toJson(createEncargo(local, nobody(), "T-1"))["id"];
  EXPECT_THAT([&] { stepBackEncargo(local, nobody(), id); },
              Raises<domain::ServiceError>("El encargo ya está en Enviado"));
  const Json stepBacks = Json::array({"step_back"});
  EXPECT_TRUE(db.select("SELECT id FROM audit_events WHERE action = $1", stepBacks).empty());
  for (int i = 0; i < 3; ++i) advanceEncargo(local, nobody(), id);

  // A mis-pressed "Entregado": the counter cannot undo it, the owner can.
  chooseCurrentStaff(seller);
  EXPECT_THAT([&] { stepBackEncargo(local, nobody(), id); }, RaisesApiError(403, "Requiere PIN de dueño"));
  chooseCurrentStaff("");
  clock.advance(1000);
  const Json back = toJson(stepBackEncargo(local, nobody(), id));
  EXPECT_EQ(back["status"], "listo");
  EXPECT_EQ(listEncargos(local, nobody())[0].id, id);  // open again
  const Json events =
      db.select("SELECT actor_id, action, entity_type, entity_id FROM audit_events WHERE action = $1", stepBacks);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["action"], "step_back");
  EXPECT_EQ(events[0]["entity_type"], "encargo");
  EXPECT_EQ(events[0]["entity_id"], id);
  EXPECT_EQ(events[0]["actor_id"], owner);

  // With PINs on, only the open owner window steps back; other branches' orders are none.
  setPinRequired(true);
  EXPECT_THAT([&] { stepBackEncargo(local, as(seller, "1111"), id); }, RaisesApiError(403, "Requiere PIN de dueño"));
  EXPECT_EQ(toJson(stepBackEncargo(local, elevatedOwner(owner, "2468"), id))["status"], "recibido");
  setActiveSucursal(local, addSucursal("Norte"));
  EXPECT_THAT([&] { stepBackEncargo(local, elevatedOwner(owner, "2468"), id); },
              Raises<domain::ServiceError>("Encargo no encontrado"));
}

}  // namespace
}  // namespace zelmora::services
