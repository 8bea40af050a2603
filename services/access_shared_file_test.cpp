// The permission check when the shop file is shared: a second process (here a second
// connection with its own service state, as another program would have) and a fresh
// process that has not read anything yet must both decide on the stored switch, and a
// run of wrong PINs from both sides must lock the member exactly as one process does.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "domain/errors.h"
#include "services/access.h"
#include "services/clientes.h"
#include "services/settings.h"
#include "services/staff.h"
#include "services/testing/local_fixture.h"

namespace zelmora::services {
namespace {

using testing::LocalFixture;

// Another program on the same shop file: its own connection, client store, clock and
// service state, never told about anything this one does.
struct OtherProcess {
  explicit OtherProcess(const testing::LocalHarness& shop)
      : db(shop.reopen()),
        store(storage::ClientStore::inMemory()),
        clock(testing::kStartMs),
        local(*db, *store, clock) {}
  std::unique_ptr<storage::SqlHandle> db;
  std::unique_ptr<storage::ClientStore> store;
  domain::FixedClock clock;
  Local local;
};

// The refusal of one call, as "status message", or "ok".
std::string outcome(const std::function<void()>& call) {
  try {
    call();
    return "ok";
  } catch (const domain::ApiError& e) {
    return std::to_string(e.status()) + " " + e.what();
  }
}

class SharedShopFile : public LocalFixture {};

TEST_F(SharedShopFile, AFreshProcessHonoursTheStoredSwitchFromItsFirstCall) {
  const std::string owner = addOwner("1357");
  const std::string vendedor = addStaff("vendedor", "2468");
  setSetting("require_pin", "1");
  // A process that has just started: nothing read yet, no initDb.
  OtherProcess fresh(*this);
  ASSERT_FALSE(fresh.local.requirePin);
  const CallContext none;
  EXPECT_EQ(outcome([&] { createCliente(fresh.local, none, "Rosa", "Quispe"); }),
            "401 Confirma quién registra");
  EXPECT_EQ(outcome([&] { setOpticaNombre(fresh.local, none, "Otra"); }),
            "403 Requiere PIN de dueño");
  EXPECT_EQ(outcome([&] {
              createStaff(fresh.local, none,
                          Json{{"nombre", "Leo"}, {"role", "vendedor"}, {"pin", "1111"}});
            }),
            "403 Requiere PIN de dueño");
  // A member chosen on this installation does not stand in for a PIN.
  fresh.store->set(kKeyCurrentStaffLocal, vendedor);
  EXPECT_EQ(outcome([&] { createCliente(fresh.local, none, "Rosa", "Quispe"); }),
            "401 Confirma quién registra");
  EXPECT_EQ(count("clientes"), 0);
  EXPECT_EQ(count("staff"), 2);
  EXPECT_EQ(readSetting(local, "optica_nombre"), "Mi Óptica");  // as seeded, unchanged
  // With the PIN the call goes through.
  EXPECT_EQ(outcome([&] { createCliente(fresh.local, as(vendedor, "2468"), "Rosa", "Quispe"); }),
            "ok");
  (void)owner;
}

TEST_F(SharedShopFile, SwitchingPinsOnElsewhereHoldsAtOnceHereAndCannotBeUndoneWithoutPin) {
  const std::string owner = addOwner("1357");
  OtherProcess other(*this);
  // The other process has worked without PINs for a while.
  EXPECT_EQ(outcome([&] { createCliente(other.local, {}, "Ana", "Rojas"); }), "ok");
  // Here, the owner turns PINs on.
  const CallContext elevated = elevatedOwner(owner, "1357");
  ASSERT_EQ(outcome([&] { setRequirePin(local, elevated, true); }), "ok");
  // The other process now asks for the PIN on its next call, and cannot switch it off.
  EXPECT_EQ(outcome([&] { createCliente(other.local, {}, "Eva", "Soto"); }),
            "401 Confirma quién registra");
  EXPECT_EQ(outcome([&] { setRequirePin(other.local, {}, false); }), "403 Requiere PIN de dueño");
  EXPECT_EQ(outcome([&] { setOpticaNombre(other.local, {}, "X"); }), "403 Requiere PIN de dueño");
  EXPECT_TRUE(settingFlag(local, "require_pin"));
  EXPECT_EQ(count("clientes"), 1);
  // And when the owner switches PINs off again here, the other process follows too.
  ASSERT_EQ(outcome([&] { setRequirePin(local, elevated, false); }), "ok");
  EXPECT_EQ(outcome([&] { createCliente(other.local, {}, "Eva", "Soto"); }), "ok");
}

// Thirty wrong PINs at once from two processes: the member is locked after exactly five
// counted failures, as with one process (before, each side counted from a stale read).
TEST_F(SharedShopFile, WrongPinsFromTwoProcessesAreCountedOnce) {
  addOwner("1357");
  const std::string vendedor = addStaff("vendedor", "2468");
  setPinRequired(true);
  OtherProcess a(*this), b(*this);
  std::mutex mu;
  std::map<std::string, int> outcomes;
  auto hammer = [&](Local& l) {
    for (int i = 0; i < 15; ++i) {
      const std::string o = outcome([&] { createCliente(l, as(vendedor, "0000"), "N", "N"); });
      std::lock_guard<std::mutex> lock(mu);
      ++outcomes[o];
    }
  };
  std::thread ta([&] { hammer(a.local); });
  std::thread tb([&] { hammer(b.local); });
  ta.join();
  tb.join();
  EXPECT_EQ(outcomes["401 PIN incorrecto"], 4);
  EXPECT_EQ(outcomes["403 PIN bloqueado. Espera unos minutos"], 26);
  EXPECT_EQ(outcomes.size(), 2u);
  const Json events =
      db.select("SELECT count(*) AS n FROM audit_events WHERE action = 'pin_failed'");
  EXPECT_EQ(events[0]["n"], 5);
  EXPECT_EQ(row("staff", vendedor)["failed_pin_count"], 5);
  EXPECT_EQ(count("clientes"), 0);
}

}  // namespace
}  // namespace zelmora::services
