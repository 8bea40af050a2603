#include "services/encargos.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"

namespace zelmora::services {
namespace {

class EncargosTest : public testing::LocalFixture {};

TEST_F(EncargosTest, AdvancesOneStepAtATimeUntilDelivered) {
  addSucursal("Centro");
  const Json created = createEncargo(local, nobody(), " T-001 ", "");
  EXPECT_EQ(created["ticket"], " T-001 ");  // kept as received
  EXPECT_TRUE(created["notas"].is_null());
  EXPECT_EQ(created["status"], "enviado");
  const std::string id = created["id"];
  for (const char* next : {"recibido", "listo", "entregado"}) {
    clock.advance(1000);
    const Json e = advanceEncargo(local, nobody(), id);
    EXPECT_EQ(e["status"], next);
    EXPECT_NE(e["updated_at"], created["updated_at"]);
  }
  try {
    advanceEncargo(local, nobody(), id);
    FAIL();
  } catch (const domain::ServiceError& e) {
    EXPECT_STREQ(e.what(), "Encargo ya entregado");
  }
  const std::string open = createEncargo(local, nobody(), "T-002")["id"];
  ASSERT_EQ(listEncargos(local, nobody()).size(), 1u);
  EXPECT_EQ(listEncargos(local, nobody())[0]["id"], open);
  ASSERT_EQ(listEncargos(local, nobody(), "entregado").size(), 1u);
  EXPECT_EQ(listEncargos(local, nobody(), "entregado")[0]["id"], id);
}

TEST_F(EncargosTest, BelongsToItsBranchAndNeedsTheSalesCapability) {
  try {
    listEncargos(local, nobody());
    FAIL();
  } catch (const domain::ServiceError& e) {
    EXPECT_STREQ(e.what(), "No hay sucursal activa");
  }
  addSucursal("Centro");
  const std::string id = createEncargo(local, nobody(), "T-1", "urgente")["id"];
  setActiveSucursal(local, addSucursal("Norte"));
  EXPECT_TRUE(listEncargos(local, nobody()).empty());
  try {
    advanceEncargo(local, nobody(), id);
    FAIL();
  } catch (const domain::ServiceError& e) {
    EXPECT_STREQ(e.what(), "Encargo no encontrado");
  }
  const std::string opto = addStaff("optometra");
  try {
    createEncargo(local, as(opto), "T-2");
    FAIL();
  } catch (const domain::ApiError& e) {
    EXPECT_EQ(e.status(), 403);
    EXPECT_STREQ(e.what(), "No tienes permiso");
  }
}

}  // namespace
}  // namespace zelmora::services
