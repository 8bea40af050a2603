// Staff operations: order of checks and their messages, the owner invariant, the PIN
// set-up, and the audit events they leave.
#include "services/staff.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/access.h"
#include "services/pin.h"
#include "services/testing/local_fixture.h"

namespace zelmora::services {
namespace {

using testing::LocalFixture;

// A call that throws nothing leaves status 0 and an empty message, so a check on the status also
// proves that a refusal took place.
struct Refusal {
  int status = 0;
  std::string message;
};

// Turns a refusal into a value, so that status and message can be compared separately. Only
// `domain::ApiError` is caught: any other exception passes through and fails the test instead of
// looking like a refusal.
template <typename F>
Refusal refusalOf(F&& f) {
  try {
    f();
  } catch (const domain::ApiError& e) {
    return {e.status(), e.what()};
  }
  return {};
}

class StaffOps : public LocalFixture {
 protected:
  // The owner exists before each test body runs, which is why the staff counts below start at 1
  // and not 0.
  void SetUp() override { owner = addOwner(); }
  Json auditRows() {
    return db.select("SELECT actor_id, action, entity_type, entity_id FROM audit_events ORDER BY " + testing::insertionOrder(db));
  }
  std::string owner;
};

TEST_F(StaffOps, CreateChecksInOrder) {
  // The text fields carry spaces or punctuation on purpose: the accepted creation at the end must
  // store "4567 8912" as "45678912" and "(01) 234-5678" as "012345678".
  const Json good = {{"nombre", " Vera "}, {"apellido", " Ruiz "}, {"dni", "4567 8912"},
                     {"telefono", "(01) 234-5678"}, {"role", "vendedor"}, {"pin", "2468"}};
  // Overwrites keys in a copy of the good input. A null in the patch is stored as null, not
  // removed, so the "missing" cases below send a null value rather than leave the key out.
  auto with = [&](Json patch) {
    Json in = good;
    for (auto& [k, v] : patch.items()) in[k] = v;
    return in;
  };
  struct Case {
    const char* name;
    Json input;
    int status;
    const char* message;
  };
  // Several cases break more than one field, and the expected message tells which check comes
  // first. The first has a bad role, a bad PIN and a blank name and must answer for the role;
  // together the cases fix the order role, PIN, name, DNI, phone.
  const Case cases[] = {
      {"owner role first", with({{"role", "dueno"}, {"pin", "x"}, {"nombre", ""}}), 400, "Rol inválido"},
      {"unknown role", with({{"role", "admin"}}), 400, "Rol inválido"},
      {"missing role", with({{"role", nullptr}}), 400, "Rol inválido"},
      {"pin before name", with({{"pin", "123"}, {"nombre", " "}}), 403, "PIN de 4 dígitos"},
      {"pin as number", with({{"pin", 2468}}), 403, "PIN de 4 dígitos"},
      {"missing pin", with({{"pin", nullptr}}), 403, "PIN de 4 dígitos"},
      {"blank name", with({{"nombre", "  "}, {"dni", "1"}}), 400, "Nombre obligatorio"},
      {"dni before phone", with({{"dni", "1234567"}, {"telefono", "12"}}), 400,
       "DNI o carnet de extranjería inválido"},
      {"phone", with({{"telefono", "12345"}}), 400, "Teléfono inválido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Refusal r = refusalOf([&] { createStaff(local, {}, c.input); });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.message, c.message);
    // Still only the owner, and no event: a refusal must leave nothing behind. Checking inside the
    // loop ties a leftover row to the case that wrote it.
    EXPECT_EQ(count("staff"), 1);
    EXPECT_EQ(count("audit_events"), 0);
  }

  const Json created = toJson(createStaff(local, {}, good));
  EXPECT_EQ(created["nombre"], "Vera");
  EXPECT_EQ(created["apellido"], "Ruiz");
  EXPECT_EQ(created["dni"], "45678912");
  EXPECT_EQ(created["telefono"], "012345678");
  EXPECT_EQ(created["role"], "vendedor");
  EXPECT_EQ(created["activo"], 1);
  EXPECT_EQ(created["has_pin"], true);
  EXPECT_FALSE(created.contains("pin_hash"));
  // The hash is kept out of the returned record, so it has to be read from the stored row.
  EXPECT_TRUE(verifyPin("2468", row("staff", created["id"])["pin_hash"].get<std::string>()));
  // The whole list is compared, so this also proves that the nine refusals above left no event. A
  // call with an empty context is recorded under the owner's id, "local-dueno".
  EXPECT_EQ(auditRows(), Json::array({{{"actor_id", "local-dueno"}, {"action", "create"},
                                       {"entity_type", "staff"}, {"entity_id", created["id"]}}}));
}

TEST_F(StaffOps, PatchChecksInOrderAndClearsTheLock) {
  const std::string id = addStaff("vendedor", "2468", "Vera");
  // With the lock set to end in 2999, only a patch can clear it; the passing of time cannot
  // explain the cleared fields checked later.
  db.execute("UPDATE staff SET failed_pin_count = 5, locked_until = '2999-01-01T00:00:00.000Z' WHERE id = $1",
             Json::array({id}));
  const std::string deleted = addStaff("vendedor", "", "Dora");
  // The row stays in the table with `eliminado` set, so the "deleted" case shows that a patch
  // treats it like an unknown id.
  db.execute("UPDATE staff SET activo = 0, eliminado = 1 WHERE id = $1", Json::array({deleted}));
  struct Case {
    const char* name;
    std::string id;
    Json patch;
    int status;
    const char* message;
  };
  // The lookup comes before the fields: "missing" also has a blank name and still gives 404. The
  // PIN is judged after the name, the phone and the ban on deactivating the owner, since the cases
  // that pair those with the PIN "1" expect 400, not 403.
  const Case cases[] = {
      {"missing", "nope", {{"nombre", ""}}, 404, "Persona no encontrada"},
      {"deleted", deleted, {{"nombre", "Dora"}}, 404, "Persona no encontrada"},
      {"blank name", id, {{"nombre", " "}, {"pin", "1"}}, 400, "Nombre obligatorio"},
      {"bad phone", id, {{"telefono", "1"}, {"pin", "1"}}, 400, "Teléfono inválido"},
      {"member made owner", id, {{"role", "dueno"}}, 400, "Rol inválido"},
      {"owner role changed", owner, {{"role", "vendedor"}}, 400, "Rol inválido"},
      {"owner deactivated", owner, {{"activo", false}, {"pin", "1"}}, 400,
       "No se puede desactivar al dueño"},
      {"malformed pin", id, {{"pin", "12345"}}, 403, "PIN de 4 dígitos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Refusal r = refusalOf([&] { patchStaff(local, {}, c.id, c.patch); });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(count("audit_events"), 0);
  }
  // Read after the refusals, so the comparison below concerns just the patch with the empty PIN.
  const std::string oldHash = row("staff", id)["pin_hash"];

  // An empty PIN keeps the stored one; the lock is cleared by any patch.
  Json updated = toJson(patchStaff(local, {}, id, {{"apellido", " Ruiz "}, {"pin", ""}, {"role", "optometra"}}));
  EXPECT_EQ(updated["apellido"], "Ruiz");
  EXPECT_EQ(updated["role"], "optometra");
  Json stored = row("staff", id);
  EXPECT_EQ(stored["pin_hash"], oldHash);
  EXPECT_EQ(stored["failed_pin_count"], 0);
  EXPECT_TRUE(stored["locked_until"].is_null());

  // `activo` is sent as the number 0 here and as `false` in the table above; both forms count as
  // deactivating.
  updated = toJson(patchStaff(local, {}, id, {{"pin", "9753"}, {"activo", 0}, {"dni", nullptr}}));
  EXPECT_EQ(updated["activo"], 0);
  EXPECT_TRUE(verifyPin("9753", row("staff", id)["pin_hash"].get<std::string>()));
  // The owner keeps its role when the patch repeats it.
  EXPECT_EQ(toJson(patchStaff(local, {}, owner, {{"role", "dueno"}, {"nombre", "Rosa"}}))["nombre"], "Rosa");
  // One event for each of the three accepted patches; the eight refused ones add none.
  EXPECT_EQ(count("audit_events"), 3);
}

TEST_F(StaffOps, DeleteNeedsAnInactiveNonOwner) {
  const std::string id = addStaff("optometra", "", "Otto");
  EXPECT_EQ(refusalOf([&] { deleteStaff(local, {}, "nope"); }).message, "Persona no encontrada");
  // The owner gets its own message, not the advice to deactivate first, which could not be
  // followed: `patchStaff` refuses to deactivate the owner.
  const Refusal ownerRefusal = refusalOf([&] { deleteStaff(local, {}, owner); });
  EXPECT_EQ(ownerRefusal.status, 400);
  EXPECT_EQ(ownerRefusal.message, "No se puede eliminar al dueño");
  const Refusal active = refusalOf([&] { deleteStaff(local, {}, id); });
  EXPECT_EQ(active.status, 400);
  EXPECT_EQ(active.message, "Desactiva a esta persona antes de eliminarla");
  patchStaff(local, {}, id, {{"activo", 0}});
  deleteStaff(local, {}, id);
  const Json r = row("staff", id);
  // Deleting only sets a flag, so the row can still be read by id afterwards.
  EXPECT_EQ(r["eliminado"], 1);
  EXPECT_EQ(r["activo"], 0);
  // A second delete finds nobody: a deleted person is refused at the lookup, as an unknown id is.
  EXPECT_EQ(refusalOf([&] { deleteStaff(local, {}, id); }).status, 404);
  // `includeInactive` brings back inactive people but not deleted ones.
  EXPECT_EQ(listStaff(local, {}, {{"includeInactive", true}}).size(), 1u);  // the owner only
  const Json last = db.select("SELECT action FROM audit_events ORDER BY " + testing::insertionOrder(db) + " DESC LIMIT 1")[0];
  EXPECT_EQ(last["action"], "delete");
}

TEST_F(StaffOps, ListOrderAndFilters) {
  // Bea is added before Ciro but must be listed after him, so insertion order cannot pass for the
  // expected order.
  addStaff("vendedor", "", "Bea", "Alva");
  addStaff("optometra", "", "Ciro", "Zeta");
  const std::string inactive = addStaff("optometra", "", "Ana", "Alva");
  db.execute("UPDATE staff SET activo = 0 WHERE id = $1", Json::array({inactive}));
  // `createStaff` refuses the role "admin", so the row has to come from the fixture's helper.
  const std::string odd = addStaff("admin", "", "Odin");
  auto names = [](const std::vector<domain::Staff>& list) {
    std::vector<std::string> out;
    for (const domain::Staff& s : list) out.push_back(s.nombre + "/" + s.role);
    return out;
  };
  // By stored role text: the owner before optometrists before salespeople (a stored
  // role outside the three sorts by its text and reads as vendedor).
  EXPECT_EQ(names(listStaff(local, {}, Json::object())),
            (std::vector<std::string>{"Odin/vendedor", "Mi Óptica/dueno", "Ciro/optometra", "Bea/vendedor"}));
  // Being active outranks the role in the order: Ana is an optometrist, yet she comes after Bea
  // the salesperson because she is inactive.
  const auto all = names(listStaff(local, {}, {{"includeInactive", true}}));
  // Fatal on purpose: `back()` on an empty list would be undefined.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all.back(), "Ana/optometra");
  (void)odd;
}

TEST_F(StaffOps, OwnerRowIsEnsuredOnce) {
  // Removes the owner that `SetUp` added, so that the row found below must come from
  // `ensureOwner`.
  db.execute("DELETE FROM staff");
  setSetting("optica_nombre", "");
  ensureOwner(local);
  ensureOwner(local);
  EXPECT_EQ(count("staff"), 1);
  EXPECT_EQ(row("staff", "local-dueno")["nombre"], "Dueño");
  db.execute("DELETE FROM staff");
  setSetting("optica_nombre", "Óptica Sol");
  // `ensureOwner` is not called after the second DELETE: the listing itself has to bring the owner
  // row back, named after the shop's setting.
  EXPECT_EQ(listStaff(local, {}, Json::object())[0].nombre, "Óptica Sol");
}

TEST_F(StaffOps, SetOwnPin) {
  setPinRequired(true);
  EXPECT_TRUE(needsPinSetup(local));
  EXPECT_EQ(refusalOf([&] { setOwnPin(local, {}, "12a4", nullptr); }).message, "PIN de 4 dígitos");
  // No PIN yet: none asked.
  setOwnPin(local, {}, "1357", nullptr);
  EXPECT_FALSE(needsPinSetup(local));
  // Now that a PIN is stored, the same call without the current one is refused, where the first
  // set-up above was let through.
  const Refusal missing = refusalOf([&] { setOwnPin(local, {}, "2468", nullptr); });
  EXPECT_EQ(missing.status, 401);
  EXPECT_EQ(missing.message, "PIN actual requerido");
  const Refusal wrong = refusalOf([&] { setOwnPin(local, {}, "2468", "0000"); });
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.message, "PIN incorrecto");
  EXPECT_TRUE(verifyPin("1357", row("staff", owner)["pin_hash"].get<std::string>()));
  // The wrong current PIN is counted like any other: this door has the same lockout.
  EXPECT_EQ(row("staff", owner)["failed_pin_count"], 1);
  // With the wrong attempt above this makes 1 + 4 = 5 failures, which sets the lock. `refusalOf`
  // is used here just to absorb each exception, which would otherwise end the test.
  for (int i = 0; i < 4; ++i) refusalOf([&] { setOwnPin(local, {}, "2468", "0000"); });
  // "1357" is the right PIN, so this shows that the lock is checked before the PIN is accepted.
  EXPECT_EQ(refusalOf([&] { setOwnPin(local, {}, "2468", "1357"); }).message,
            "PIN bloqueado. Espera unos minutos");
  // Moves the fixture's clock instead of waiting; the next call succeeds only if the lock has
  // ended by then.
  clock.advance(300000);
  setOwnPin(local, {}, "2468", "1357");
  const Json r = row("staff", owner);
  EXPECT_TRUE(verifyPin("2468", r["pin_hash"].get<std::string>()));
  // A correct current PIN resets the count, so earlier failures do not add up with later ones.
  EXPECT_EQ(r["failed_pin_count"], 0);
  EXPECT_TRUE(r["locked_until"].is_null());
}

TEST_F(StaffOps, ChangeAndEventCommitTogether) {
  const std::string id = addStaff("vendedor", "2468", "Vera");
  // Gives the existing owner a PIN for `elevate` and adds no second row: the count below is still
  // 2, the owner and Vera.
  addOwner("1357");
  // Without this table the audit write fails, so each operation below must undo or withhold its
  // own change.
  db.execute("DROP TABLE audit_events");
  EXPECT_ANY_THROW(createStaff(local, {}, {{"nombre", "Nuevo"}, {"role", "vendedor"}, {"pin", "1111"}}));
  EXPECT_ANY_THROW(patchStaff(local, {}, id, {{"nombre", "Otra"}}));
  EXPECT_ANY_THROW(elevate(local, {}, owner, "1357"));
  EXPECT_EQ(count("staff"), 2);
  // The old name proves that the update was rolled back with the failed event.
  EXPECT_EQ(row("staff", id)["nombre"], "Vera");
  EXPECT_TRUE(local.elevations.empty());  // no grant without its record
}

TEST_F(StaffOps, PinSetupOnlyMattersWithPinsOn) {
  // The owner has no PIN in either half; the setting alone changes the answer.
  setPinRequired(false);
  EXPECT_FALSE(needsPinSetup(local));
  setPinRequired(true);
  EXPECT_TRUE(needsPinSetup(local));
}

}  // namespace
}  // namespace zelmora::services
