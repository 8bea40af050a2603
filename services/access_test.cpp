// The permission check: who acts, with which role, in which PIN mode, with or without
// an elevation; the PIN lockout; the elevation's five minutes.
#include "services/access.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/roles.h"
#include "services/audit.h"
#include "services/settings.h"
#include "services/staff.h"
#include "services/testing/local_fixture.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;

using testing::LocalFixture;

// Exercises the permission guard through a local database, checking both the answer it gives and
// what it leaves stored. The table test builds a call context per row, runs one operation with it
// and compares status, message and effect. The lockout and elevation tests move the fixture's
// clock to the exact millisecond where a lock or a grant ends. Staff rows, settings, the clock and
// the elevations held in `local` are shared within a test, so a loop must reset what an earlier
// row could have changed.
constexpr const char* kOwnerPin = "1357";
// Shared by every member added with a PIN except the owner, so a context that mixes up two
// non-owner members would not be caught by the PIN alone.
constexpr const char* kStaffPin = "2468";

// Who acts, and how the page names them.
enum class Who { Nobody, Owner, Vendedor, Optometra, Inactive, NoPin, Unknown, OddRole };
// Ctx puts the member's id, and a PIN when required, into the call context. Store only records the
// member as the current staff and leaves the context without actor or PIN.
enum class Via { Ctx, Store };

struct PermissionCase {
  const char* name;
  bool pinRequired;
  Who who;
  Via via;
  // Read only when PINs are required and the member comes through the context; other rows carry
  // true without effect.
  bool rightPin;
  bool elevated;
  // run() recognises setAllowUndo, createStaff and listAudit; any other text goes to
  // requireCapability as a capability name, so a mistyped operation would be checked as a
  // capability.
  const char* op;  // an operation of this layer, or a capability checked directly
  int status;      // 0 = allowed
  const char* message;
};

// Holds one member per Who value except Nobody, whose id is never looked up. SetUp fills `ids`,
// contextFor turns a row into a context, and run turns the outcome into a pair the table can
// compare.
class PermissionTable : public LocalFixture {
 protected:
  void SetUp() override {
    ids[Who::Owner] = addOwner(kOwnerPin);
    ids[Who::Vendedor] = addStaff("vendedor", kStaffPin, "Vera");
    ids[Who::Optometra] = addStaff("optometra", kStaffPin, "Otto");
    ids[Who::Inactive] = addStaff("vendedor", kStaffPin, "Ines");
    // The member is added active and then switched off by a direct update, so the row exists with
    // its PIN and differs from Vera's only in name and the activo flag.
    db.execute("UPDATE staff SET activo = 0 WHERE id = $1", Json::array({ids[Who::Inactive]}));
    ids[Who::NoPin] = addStaff("vendedor", "", "Nora");
    // No staff row is added for this id, which lets the table compare a member who does not exist
    // with one who is inactive.
    ids[Who::Unknown] = "no-such-member";
    ids[Who::OddRole] = addStaff("admin", kStaffPin, "Odin");
  }

  // Builds the context for one row. It may also write: a Store row changes the current staff and
  // an elevated row adds a grant to `local`, so the caller resets both around it.
  CallContext contextFor(const PermissionCase& c) {
    CallContext ctx;
    if (c.who != Who::Nobody) {
      const std::string id = ids[c.who];
      if (c.via == Via::Store) {
        chooseCurrentStaff(id);
      } else {
        ctx.actorId = id;
        // NoPin also receives the staff PIN here, although none was set for that member; the
        // expected refusal is therefore about the missing PIN, not a wrong one.
        if (c.pinRequired) ctx.actorPin = c.rightPin ? kStaffPin : "0000";
        // Must follow the general assignment, which has just given the owner the staff PIN;
        // without this override the owner's rows would send 2468 instead of 1357.
        if (c.pinRequired && c.who == Who::Owner) ctx.actorPin = c.rightPin ? kOwnerPin : "0000";
      }
    }
    // The grant is always the owner's, whoever acts in the row. With Nobody the context holds a
    // token and no actor, which is how the table shows that elevation opens owner-only calls but
    // does not name who records a patient.
    if (c.elevated) {
      ctx.elevationToken = elevate(local, {}, ids[Who::Owner], kOwnerPin)["token"];
    }
    return ctx;
  }

  // Runs the operation; returns the refusal as (status, message), or (0, "") when allowed.
  std::pair<int, std::string> run(const std::string& op, const CallContext& ctx) {
    // Only ApiError is turned into a result. Any other exception escapes and fails the test
    // instead of passing for a refusal.
    try {
      if (op == "setAllowUndo") {
        setAllowUndo(local, ctx, true);
      } else if (op == "createStaff") {
        createStaff(local, ctx, Json{{"nombre", "Nuevo"}, {"role", "vendedor"}, {"pin", "1111"}});
      } else if (op == "listAudit") {
        listAudit(local, ctx, Json::object());
      } else {
        lastActor = requireCapability(local, ctx, op).id;
      }
      return {0, ""};
    } catch (const domain::ApiError& e) {
      return {e.status(), e.what()};
    }
  }

  std::map<Who, std::string> ids;
  std::string lastActor;
};

// Each row is independent of the others. The same inactive member shows the effect of the mode:
// with PINs off the call falls back to the implicit owner and setAllowUndo passes, with PINs on
// pacientes.write gives 403.
TEST_F(PermissionTable, RoleByPinModeByElevation) {
  const PermissionCase cases[] = {
      // PINs off: the chosen member (context, else the store), else the implicit owner.
      {"off nobody passes all", false, Who::Nobody, Via::Ctx, true, false, "pacientes.write", 0, ""},
      {"off nobody owner-only", false, Who::Nobody, Via::Ctx, true, false, "setAllowUndo", 0, ""},
      {"off optometra patients", false, Who::Optometra, Via::Store, true, false, "pacientes.write",
       403, "No tienes permiso"},
      {"off optometra rx", false, Who::Optometra, Via::Store, true, false, "venta.write_rx", 0, ""},
      {"off vendedor sale", false, Who::Vendedor, Via::Ctx, true, false, "venta.create", 0, ""},
      {"off vendedor undo", false, Who::Vendedor, Via::Ctx, true, false, "venta.undo", 403,
       "No tienes permiso"},
      {"off vendedor owner-only", false, Who::Vendedor, Via::Store, true, false, "setAllowUndo",
       403, "Requiere PIN de dueño"},
      {"off vendedor staff", false, Who::Vendedor, Via::Ctx, true, false, "createStaff", 403,
       "Requiere PIN de dueño"},
      {"off owner owner-only", false, Who::Owner, Via::Ctx, true, false, "setAllowUndo", 0, ""},
      {"off inactive is owner", false, Who::Inactive, Via::Store, true, false, "setAllowUndo", 0,
       ""},
      {"off unknown is owner", false, Who::Unknown, Via::Ctx, true, false, "createStaff", 0, ""},
      {"off odd role refused", false, Who::OddRole, Via::Ctx, true, false, "ver_precio_venta", 403,
       "No tienes permiso"},
      {"off vendedor feed", false, Who::Vendedor, Via::Ctx, true, false, "listAudit", 0, ""},
      // PINs on: every guarded call names its member and PIN; owner-only needs elevation.
      {"on elevated no actor", true, Who::Nobody, Via::Ctx, true, true, "setAllowUndo", 0, ""},
      {"on elevated staff", true, Who::Nobody, Via::Ctx, true, true, "createStaff", 0, ""},
      {"on owner pin not elevated", true, Who::Owner, Via::Ctx, true, false, "setAllowUndo", 403,
       "Requiere PIN de dueño"},
      {"on vendedor right pin", true, Who::Vendedor, Via::Ctx, true, false, "pacientes.write", 0,
       ""},
      {"on vendedor wrong pin", true, Who::Vendedor, Via::Ctx, false, false, "pacientes.write",
       401, "PIN incorrecto"},
      {"on optometra right pin", true, Who::Optometra, Via::Ctx, true, false, "pacientes.write",
       403, "No tienes permiso"},
      {"on nobody", true, Who::Nobody, Via::Ctx, true, false, "pacientes.write", 401,
       "Confirma quién registra"},
      {"on store is not enough", true, Who::Vendedor, Via::Store, true, false, "pacientes.write",
       401, "Confirma quién registra"},
      {"on elevation is no actor", true, Who::Nobody, Via::Ctx, true, true, "pacientes.write", 401,
       "Confirma quién registra"},
      {"on no pin set", true, Who::NoPin, Via::Ctx, true, false, "pacientes.write", 403,
       "Configura tu PIN primero"},
      {"on inactive", true, Who::Inactive, Via::Ctx, true, false, "pacientes.write", 403,
       "Persona desactivada"},
      {"on unknown", true, Who::Unknown, Via::Ctx, true, false, "pacientes.write", 403,
       "Persona desactivada"},
      {"on feed not elevated", true, Who::Owner, Via::Ctx, true, false, "listAudit", 403,
       "Requiere PIN de dueño"},
      {"on feed elevated", true, Who::Nobody, Via::Ctx, true, true, "listAudit", 0, ""},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    setPinRequired(c.pinRequired);
    // A Store row leaves its member chosen; without this reset a later Nobody row would act as
    // that member instead of the implicit owner.
    chooseCurrentStaff("");
    // Starts from off so that an allowed setAllowUndo shows as a change to on, and a refused one
    // as no change.
    setSetting("allow_undo", "0");
    // Counted afresh per row because allowed createStaff rows leave their new member behind for
    // the rows that follow.
    const int staffBefore = count("staff");
    const CallContext ctx = contextFor(c);
    const auto [status, message] = run(c.op, ctx);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(message, c.message);
    // A refusal changes nothing of the operation.
    if (std::string(c.op) == "setAllowUndo") {
      EXPECT_EQ(settingFlag(local, "allow_undo"), c.status == 0);
    }
    if (std::string(c.op) == "createStaff") {
      EXPECT_EQ(count("staff"), staffBefore + (c.status == 0 ? 1 : 0));
    }
    // Drops the grant an elevated row created, so no row starts with an elevation from an earlier
    // one.
    local.elevations.clear();
  }
}

// Checks the id the guard returns, in order of precedence: the implicit owner when nobody is
// chosen, then the stored current staff, then the context's actor, and with PINs on the verified
// member or the elevated owner.
TEST_F(PermissionTable, GuardReturnsTheAuditActor) {
  setPinRequired(false);
  EXPECT_EQ(requireCapability(local, {}, "venta.create").id, "local-dueno");
  chooseCurrentStaff(ids[Who::Vendedor]);
  EXPECT_EQ(requireCapability(local, {}, "venta.create").id, ids[Who::Vendedor]);
  // The context's actor wins over the stored current staff.
  EXPECT_EQ(requireCapability(local, as(ids[Who::Owner]), "venta.create").id, ids[Who::Owner]);
  setPinRequired(true);
  EXPECT_EQ(requireCapability(local, as(ids[Who::Vendedor], kStaffPin), "venta.create").id,
            ids[Who::Vendedor]);
  const CallContext elevated = elevatedOwner(ids[Who::Owner], kOwnerPin);
  EXPECT_EQ(requireCapability(local, elevated, "cuenta.opticas", true).id, ids[Who::Owner]);
}

// Visibility needs the setting and a suitable actor. With PINs on it also needs both the owner as
// actor and an elevation: the owner's PIN alone sees nothing, and neither does a token without an
// actor.
TEST_F(PermissionTable, PurchasePriceVisibility) {
  struct Case {
    const char* name;
    bool pinRequired;
    bool settingOn;
    Who who;
    bool elevated;
    bool visible;
  };
  const Case cases[] = {
      {"off setting off", false, false, Who::Nobody, false, false},
      {"off implicit owner", false, true, Who::Nobody, false, true},
      {"off vendedor", false, true, Who::Vendedor, false, false},
      {"on owner pin, not elevated", true, true, Who::Owner, false, false},
      {"on owner pin, elevated", true, true, Who::Owner, true, true},
      {"on elevated, no actor", true, true, Who::Nobody, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setPinRequired(c.pinRequired);
    setSetting("allow_precio_compra", c.settingOn ? "1" : "0");
    CallContext ctx;
    if (c.who != Who::Nobody) {
      ctx.actorId = ids[c.who];
      if (c.pinRequired) ctx.actorPin = c.who == Who::Owner ? kOwnerPin : kStaffPin;
    }
    // Issued separately from the actor's PIN above, so a row can hold either one without the
    // other.
    if (c.elevated) ctx.elevationToken = elevate(local, {}, ids[Who::Owner], kOwnerPin)["token"];
    EXPECT_EQ(canSeePurchasePriceFor(local, ctx), c.visible);
  }
}

// With PINs off an empty context has all the owner's capabilities; with PINs on it has none until
// a real grant is held. A made-up token with the usual prefix counts as no token.
TEST_F(PermissionTable, MeCapabilitiesFollowElevation) {
  setPinRequired(false);
  EXPECT_EQ(meCapabilities(local, {}), domain::capabilitiesOf("dueno"));
  setPinRequired(true);
  EXPECT_TRUE(meCapabilities(local, {}).empty());
  EXPECT_TRUE(meCapabilities(local, withToken("local-elev-made-up")).empty());
  EXPECT_EQ(meCapabilities(local, elevatedOwner(ids[Who::Owner], kOwnerPin)),
            domain::capabilitiesOf("dueno"));
}

// ---- Lockout ----

class Lockout : public LocalFixture {
 protected:
  void SetUp() override {
    addOwner(kOwnerPin);
    member = addStaff("vendedor", kStaffPin, "Vera");
    setPinRequired(true);
  }
  std::string member;
};

// Steps run in order on one member, each building on the count and lock left by the one before.
// The fifth failure comes at 1000 ms and locks until 301000; tries at 2000 and 300999 are refused
// without counting, and at 301000 the lock is over.
TEST_F(Lockout, FiveFailuresLockAndTheLockRunsOut) {
  struct Step {
    const char* name;
    // Added to the time of the previous step, unlike lockedUntilOffset, which is measured from the
    // start.
    std::int64_t advanceMs;
    const char* pin;
    int status;  // 0 = allowed
    const char* message;
    int countAfter;
    std::int64_t lockedUntilOffset;  // from the start; -1 = NULL
  };
  const std::int64_t t0 = testing::kStartMs;
  const Step steps[] = {
      {"1st wrong", 0, "0000", 401, "PIN incorrecto", 1, -1},
      {"2nd wrong", 0, "0000", 401, "PIN incorrecto", 2, -1},
      {"3rd malformed", 0, "12", 401, "PIN incorrecto", 3, -1},
      {"4th wrong", 0, "0000", 401, "PIN incorrecto", 4, -1},
      {"5th locks", 1000, "0000", 403, "PIN bloqueado. Espera unos minutos", 5, 1000 + 300000},
      {"right PIN while locked", 1000, kStaffPin, 403, "PIN bloqueado. Espera unos minutos", 5,
       301000},
      {"wrong PIN while locked", 0, "0000", 403, "PIN bloqueado. Espera unos minutos", 5, 301000},
      {"a ms before the end", 298999, kStaffPin, 403, "PIN bloqueado. Espera unos minutos", 5,
       301000},
      {"lock over, wrong locks again", 1, "0000", 403, "PIN bloqueado. Espera unos minutos", 6,
       301000 + 300000},
      {"second lock over, right clears", 300000, kStaffPin, 0, "", 0, -1},
      {"counting starts over", 0, "0000", 401, "PIN incorrecto", 1, -1},
  };
  // Running total of the advances: 1000 + 1000 + 298999 + 1 = 301000, exactly the first lock's
  // end, and 300000 more reaches 601000, the second one's.
  std::int64_t elapsed = 0;
  int failedEvents = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    elapsed += s.advanceMs;
    clock.set(t0 + elapsed);
    // Stays 0, with an empty message, when the guard does not throw, which matches how an allowed
    // step is written.
    int status = 0;
    std::string message;
    try {
      requireCapability(local, as(member, s.pin), "venta.create");
    } catch (const domain::ApiError& e) {
      status = e.status();
      message = e.what();
    }
    EXPECT_EQ(status, s.status);
    EXPECT_EQ(message, s.message);
    // Checked on a second connection: the guard's writes are committed, not pending.
    auto other = reopen();
    const Json r = other->select(
        "SELECT failed_pin_count, locked_until FROM staff WHERE id = $1", Json::array({member}))[0];
    EXPECT_EQ(r["failed_pin_count"].get<int>(), s.countAfter);
    if (s.lockedUntilOffset < 0) {
      EXPECT_TRUE(r["locked_until"].is_null());
    } else {
      EXPECT_EQ(r["locked_until"], domain::nowIso(t0 + s.lockedUntilOffset));
    }
    // Tries during a lock write no pin_failed event and are recognised by the wording of the
    // step's name, so renaming a step can change the expected number. The failure that sets a lock
    // does count, though its status is 403 as well.
    const bool counted = s.status != 0 && std::string(s.name).find("while locked") == std::string::npos &&
                         std::string(s.name).find("before the end") == std::string::npos;
    if (counted) ++failedEvents;
    // The member is both actor and subject of the event. The number only grows, reaching 7 at the
    // last step, while the stored count went back to 0 after the right PIN.
    const Json events = other->select(
        "SELECT COUNT(*) AS n FROM audit_events WHERE action = 'pin_failed' AND actor_id = $1"
        " AND entity_type = 'staff' AND entity_id = $1",
        Json::array({member}));
    EXPECT_EQ(events[0]["n"].get<int>(), failedEvents);
  }
}

TEST_F(Lockout, RefusedOperationStillRecordsTheFailedPin) {
  // A wrong PIN on a real operation: the operation changes nothing, the failure stays.
  setSetting("allow_undo", "0");
  EXPECT_THROW(createStaff(local, as(member, "9999"), Json{{"nombre", "X"}}), domain::ApiError);
  EXPECT_EQ(row("staff", member)["failed_pin_count"], 0);  // owner-only: no PIN is read
  EXPECT_THROW(requireCapability(local, as(member, "9999"), "venta.create"), domain::ApiError);
  EXPECT_EQ(row("staff", member)["failed_pin_count"], 1);
  // The one event belongs to the failed PIN on the second call; the refused createStaff left none.
  EXPECT_EQ(count("audit_events"), 1);
}

// ---- Elevation ----

class Elevation : public LocalFixture {
 protected:
  void SetUp() override {
    owner = addOwner(kOwnerPin);
    vendedor = addStaff("vendedor", kStaffPin, "Vera");
    setPinRequired(true);
  }
  // Tells whether the context passes the owner-only guard, and on refusal also checks that the
  // status and message are the same whatever the reason: no token, unknown, expired or ended.
  bool opens(const CallContext& ctx) {
    try {
      requireOwnerElevation(local, ctx);
      return true;
    } catch (const domain::ApiError& e) {
      EXPECT_EQ(e.status(), 403);
      EXPECT_STREQ(e.what(), "Requiere PIN de dueño");
      return false;
    }
  }
  std::string owner, vendedor;
};

TEST_F(Elevation, LastsExactlyFiveMinutesWithoutEvent) {
  const Json grant = elevate(local, {}, owner, kOwnerPin);
  const std::string token = grant["token"];
  EXPECT_EQ(token.rfind("local-elev-", 0), 0u);
  // 36 is the length of a UUID written with its hyphens.
  EXPECT_EQ(token.size(), std::string("local-elev-").size() + 36);
  EXPECT_EQ(grant["expiresAt"], domain::nowIso(testing::kStartMs + 300000));
  const CallContext ctx = withToken(token);
  EXPECT_TRUE(opens(ctx));
  EXPECT_EQ(requireOwnerElevation(local, ctx), owner);
  // One millisecond short of the 300000 the grant lasts; the single millisecond added later
  // reaches expiresAt itself, where the token no longer counts.
  clock.advance(299999);
  EXPECT_TRUE(opens(ctx));
  EXPECT_TRUE(isElevated(local, ctx));
  clock.advance(1);
  EXPECT_FALSE(isElevated(local, ctx));
  EXPECT_FALSE(opens(ctx));
  EXPECT_TRUE(local.elevations.empty());  // forgotten once seen expired
  // Only the start is logged: neither using the elevation nor letting it run out writes an event.
  const Json actions = db.select("SELECT action FROM audit_events ORDER BY " + testing::insertionOrder(db));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["action"], "elevation_start");
}

TEST_F(Elevation, OnlyIssuedTokensCount) {
  // A valid grant exists in `local` while the three contexts below are refused, so what counts is
  // the token the caller presents, not that someone is elevated.
  elevate(local, {}, owner, kOwnerPin);
  EXPECT_FALSE(opens({}));
  EXPECT_FALSE(opens(withToken("")));
  EXPECT_FALSE(opens(withToken("local-elev-00000000-0000-4000-8000-000000000000")));
}

TEST_F(Elevation, BloquearEndsTheHeldOneWithItsEvent) {
  const CallContext ctx = elevatedOwner(owner, kOwnerPin);
  const CallContext other = elevatedOwner(owner, kOwnerPin);  // a second page
  // Ends only the grant whose token the context carries; the second page's grant, held by the same
  // owner, stays open.
  bloquear(local, ctx);
  EXPECT_FALSE(opens(ctx));
  EXPECT_TRUE(opens(other));
  const Json last = db.select(
      "SELECT actor_id, action, entity_type, entity_id FROM audit_events ORDER BY " + testing::insertionOrder(db) + " DESC LIMIT 1")[0];
  EXPECT_EQ(last, (Json{{"actor_id", owner}, {"action", "elevation_end"}, {"entity_type", "staff"},
                        {"entity_id", owner}}));
  // Ending an expired or unknown token writes nothing.
  const int before = count("audit_events");
  bloquear(local, ctx);
  // Brings the second grant to its end, so the next call meets an expired token, while the call
  // before met one already ended.
  clock.advance(300000);
  bloquear(local, other);
  EXPECT_EQ(count("audit_events"), before);
}

TEST_F(Elevation, OnlyTheOwnerElevatesAndWrongPinsCount) {
  EXPECT_THAT([&] { elevate(local, {}, vendedor, kStaffPin); }, RaisesApiError(403, "Solo el dueño puede elevar"));
  // With PINs off the owner's PIN is still verified and counted.
  setPinRequired(false);
  // The wrong PIN raises the owner's count to 1 and leaves no grant; the right one afterwards sets
  // it back to 0, as it does for the guard.
  EXPECT_THROW(elevate(local, {}, owner, "0000"), domain::ApiError);
  EXPECT_EQ(row("staff", owner)["failed_pin_count"], 1);
  EXPECT_TRUE(local.elevations.empty());
  elevate(local, {}, owner, kOwnerPin);
  EXPECT_EQ(row("staff", owner)["failed_pin_count"], 0);
}

}  // namespace
}  // namespace zelmora::services
