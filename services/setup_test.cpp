// Who may run the set-up operations: anyone before the shop is set up (the wizard),
// only the owner afterwards, exactly as for renaming the shop and adding a branch.
#include "services/setup.h"

#include <gtest/gtest.h>

#include <functional>

#include "domain/errors.h"
#include "services/client_store_keys.h"
#include "services/settings.h"
#include "services/testing/local_fixture.h"

namespace zelmora::services {
namespace {

using testing::LocalFixture;

class SetupGuard : public LocalFixture {
 protected:
  void SetUp() override {
    initDb(local);
    owner = addOwner("1234");
    seller = addStaff("vendedor", "5678", "Luis");
    completeSetup(local, nobody(), {{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Centro"}});
    firstBranch = local.activeSucursalId.value_or("");
  }

  // The refusal as "<status> <message>", or "" when the call went through.
  static std::string refusal(const std::function<void()>& call) {
    try {
      call();
    } catch (const domain::ApiError& e) {
      return std::to_string(e.status()) + " " + e.what();
    }
    return "";
  }

  // What a later set-up call could change, read on a second connection to the file.
  struct Shop {
    std::string nombre;
    int branches;
    std::string active;
  };
  Shop committed() {
    auto other = reopen();
    return Shop{
        other->select("SELECT value FROM app_settings WHERE key = 'optica_nombre'")[0]["value"],
        other->select("SELECT COUNT(*) AS n FROM sucursales WHERE activo = 1")[0]["n"].get<int>(),
        local.activeSucursalId.value_or("")};
  }

  static Json again() {
    return {{"opticaNombre", "Otra"}, {"sucursalNombre", "Norte"}, {"withDemo", false}};
  }
  static Json againAsOptica() {
    return {{"nombre", "Otra"}, {"sucursalNombre", "Norte"}, {"withDemo", false}};
  }

  std::string owner, seller, firstBranch;
};

TEST_F(SetupGuard, AfterSetUpOnlyTheOwnerRenamesTheShopOrAddsABranch) {
  struct Case {
    const char* name;
    bool pins;
    std::function<CallContext()> ctx;
    const char* refused;  // "" when allowed
  };
  const Case cases[] = {
      {"PINs off, a salesperson chosen", false, [&] { return as(seller); },
       "403 Requiere PIN de dueño"},
      {"PINs on, nobody", true, [] { return nobody(); }, "403 Requiere PIN de dueño"},
      {"PINs on, the owner with his PIN but no elevation", true, [&] { return as(owner, "1234"); },
       "403 Requiere PIN de dueño"},
      {"PINs on, a made-up token", true, [] { return withToken("local-elev-x"); },
       "403 Requiere PIN de dueño"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setPinRequired(c.pins);
    const CallContext ctx = c.ctx();
    EXPECT_EQ(refusal([&] { completeSetup(local, ctx, again()); }), c.refused);
    EXPECT_EQ(refusal([&] { createOptica(local, ctx, againAsOptica()); }), c.refused);
    // The same refusal as the operations the account pages use.
    EXPECT_EQ(refusal([&] { setOpticaNombre(local, ctx, "Otra"); }), c.refused);
    const Shop shop = committed();
    EXPECT_EQ(shop.nombre, "Óptica Sol");
    EXPECT_EQ(shop.branches, 1);
    EXPECT_EQ(shop.active, firstBranch);
  }
}

TEST_F(SetupGuard, TheOwnerMayStillRunItAsBefore) {
  // PINs off and nobody chosen: the implicit owner acts.
  EXPECT_EQ(toJson(completeSetup(local, nobody(), again()))["nombre"], "Norte");
  setPinRequired(true);
  const CallContext elevated = elevatedOwner(owner, "1234");
  const Json result =
      toJson(createOptica(local, elevated, {{"nombre", "Óptica Luna"}, {"sucursalNombre", "Sur"}}));
  EXPECT_EQ(result["optica"]["nombre"], "Óptica Luna");
  EXPECT_EQ(result["sucursal"]["nombre"], "Sur");
  const Shop shop = committed();
  EXPECT_EQ(shop.nombre, "Óptica Luna");
  EXPECT_EQ(shop.branches, 3);
  EXPECT_EQ(shop.active, result["sucursal"]["id"]);
}

TEST(SetupBeforeAnyBranch, TheWizardNeedsNoOneEvenWithPinsOn) {
  testing::LocalHarness h;
  initDb(h.local);
  h.addOwner("1234");
  h.setPinRequired(true);
  const Json branch = toJson(completeSetup(h.local, h.nobody(),
                                    {{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Centro"}}));
  EXPECT_EQ(branch["nombre"], "Centro");
  EXPECT_EQ(hasSetup(h.local), true);
}

TEST(SetupBeforeAnyBranch, ThePersonWhoSetsTheShopUpIsItsNamedCurrentOwner) {
  testing::LocalHarness h;
  initDb(h.local);  // the implicit owner, named after the shop's default name
  EXPECT_EQ(h.row("staff", kImplicitOwnerId)["nombre"], "Mi Óptica");
  completeSetup(h.local, h.nobody(),
                {{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Centro"}, {"duenoNombre", "  Rosa  Quispe Huamán "}});
  const Json owner = h.row("staff", kImplicitOwnerId);
  EXPECT_EQ(owner["nombre"], "Rosa");
  EXPECT_EQ(owner["apellido"], "Quispe Huamán");
  EXPECT_EQ(h.store.get(kKeyCurrentStaffLocal).value_or(""), kImplicitOwnerId);

  // A shop already set up keeps its owner's name, and who works here stays as chosen.
  h.chooseCurrentStaff("");
  completeSetup(h.local, h.nobody(),
                {{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Norte"}, {"duenoNombre", "Otro Nombre"}});
  EXPECT_EQ(h.row("staff", kImplicitOwnerId)["nombre"], "Rosa");
  EXPECT_FALSE(h.store.get(kKeyCurrentStaffLocal).has_value());
}

TEST(SetupBeforeAnyBranch, WithPinsOnNobodyIsChosen) {
  testing::LocalHarness h;
  initDb(h.local);
  h.addOwner("1234");
  h.setPinRequired(true);
  completeSetup(h.local, h.nobody(), {{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Centro"}});
  EXPECT_FALSE(h.store.get(kKeyCurrentStaffLocal).has_value());
  EXPECT_EQ(h.row("staff", kImplicitOwnerId)["nombre"], "Mi Óptica");
}

}  // namespace
}  // namespace zelmora::services
