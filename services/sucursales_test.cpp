// Branches and the active branch of the installation.
#include "services/sucursales.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/testing/local_fixture.h"

namespace zelmora::services {
namespace {

using testing::LocalFixture;

// Each test gets its own harness, so a test starts with no branches, no active branch and PINs
// off, whatever ran before it.
class Sucursales : public LocalFixture {
 protected:
  // Turns the outcome of a call into text that a test can compare. An ApiError comes back as
  // "ApiError " plus its message, a ServiceError as the bare message, and a call that throws
  // nothing as "". The ApiError handler must stay first, or the prefix could be lost if that type
  // derives from the other. Other exceptions pass through and fail the test.
  std::string serviceError(const std::function<void()>& f) {
    try {
      f();
    } catch (const domain::ApiError& e) {
      return std::string("ApiError ") + e.what();
    } catch (const domain::ServiceError& e) {
      return e.what();
    }
    return "";
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const domain::Sucursal& s : listSucursales(local, {})) out.push_back(s.nombre);
    return out;
  }
};

TEST_F(Sucursales, CreateUpdateDeleteRules) {
  const Json centro = toJson(createSucursal(local, {}, "  Centro "));
  EXPECT_EQ(centro["nombre"], "Centro");
  EXPECT_EQ(centro["activo"], 1);
  // The harness clock stands still at kStartMs, so the timestamp can be compared exactly.
  EXPECT_EQ(centro["created_at"], "2026-03-10T15:00:00.000Z");
  // A blank name is stored: only the rename refuses it (the screens refuse it first).
  const Json blank = toJson(createSucursal(local, {}, "   "));
  EXPECT_EQ(blank["nombre"], "");

  const std::string id = centro["id"];
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  // The lambdas capture `local` and `id` by reference and run only in the loop below, while both
  // are still alive. The number 5 checks that a name of the wrong type gets the same answer as a
  // blank one.
  const Case cases[] = {
      {"rename missing", [&] { updateSucursal(local, {}, "nope", "X"); }, "Sucursal no encontrada"},
      {"rename blank", [&] { updateSucursal(local, {}, id, "  "); }, "Nombre obligatorio"},
      {"rename not text", [&] { updateSucursal(local, {}, id, 5); }, "Nombre obligatorio"},
      {"delete missing", [&] { deleteSucursal(local, {}, "nope"); }, "Sucursal no encontrada"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serviceError(c.call), c.message);
  }
  EXPECT_EQ(toJson(updateSucursal(local, {}, id, " Norte "))["nombre"], "Norte");

  // Two branches exist here, so this delete is accepted. It leaves Norte as the last one, which
  // the refusals below depend on: the deleted id now counts as missing for both rename and delete,
  // and Norte itself can't be deleted.
  deleteSucursal(local, {}, blank["id"]);
  EXPECT_EQ(names(), (std::vector<std::string>{"Norte"}));
  EXPECT_EQ(serviceError([&] { updateSucursal(local, {}, blank["id"], "Otra"); }), "Sucursal no encontrada");
  EXPECT_EQ(serviceError([&] { deleteSucursal(local, {}, blank["id"]); }), "Sucursal no encontrada");
  EXPECT_EQ(serviceError([&] { deleteSucursal(local, {}, id); }), "Debe quedar al menos una sucursal");
  // Reads the table directly to show that the refused delete left the row active.
  EXPECT_EQ(row("sucursales", id)["activo"], 1);
}

TEST_F(Sucursales, AddressAndPhoneForTheNotes) {
  const std::string centro = addSucursal("Centro");
  const Json fresh = toJson(listSucursales(local, {}));
  EXPECT_EQ(fresh[0]["direccion"], nullptr);
  EXPECT_EQ(fresh[0]["telefono"], nullptr);
  // The address loses only its outer spaces, while the phone keeps only its digits: "(01)
  // 234-5678" becomes "012345678".
  const Json saved = toJson(updateSucursalContacto(
      local, {}, centro, Json{{"direccion", "  Av. Larco 345, Miraflores "}, {"telefono", "(01) 234-5678"}}));
  EXPECT_EQ(saved["direccion"], "Av. Larco 345, Miraflores");
  EXPECT_EQ(saved["telefono"], "012345678");
  EXPECT_EQ(toJson(listSucursales(local, {}))[0], saved);
  EXPECT_EQ(serviceError([&] { updateSucursalContacto(local, {}, centro, Json{{"telefono", "12"}}); }),
            "Teléfono inválido");
  EXPECT_EQ(serviceError([&] { updateSucursalContacto(local, {}, centro, Json{{"direccion", std::string(201, 'a')}}); }),
            "La dirección es demasiado larga");
  EXPECT_EQ(serviceError([&] { updateSucursalContacto(local, {}, centro, Json{{"direccion", 5}}); }),
            "Dirección inválida");
  EXPECT_EQ(serviceError([&] { updateSucursalContacto(local, {}, centro, "Av. Sol"); }),
            "Datos de sucursal inválidos");
  // The patch is a valid but empty object, so the unknown id is the only thing left to refuse.
  EXPECT_EQ(serviceError([&] { updateSucursalContacto(local, {}, "nope", Json::object()); }),
            "Sucursal no encontrada");
  EXPECT_EQ(toJson(listSucursales(local, {}))[0], saved);  // nothing refused was written
  // One event per accepted change, none for the refused ones: the feed says who moved a
  // branch's address (it is printed on every note). The implicit owner is no staff row:
  // its events carry no actor id.
  const auto contactEvents = [&] {
    // The query runs again at each call, so the same lambda gives the events before and after the
    // clearing below.
    return db.select("SELECT actor_id, entity_id, sucursal_id FROM audit_events WHERE entity_type = 'sucursal' "
                     "AND action = 'contacto'");
  };
  EXPECT_EQ(contactEvents(),
            Json::parse(R"([{"actor_id":null,"entity_id":")" + centro + R"(","sucursal_id":")" + centro + R"("}])"));
  // Empty texts clear them.
  const Json cleared = toJson(updateSucursalContacto(local, {}, centro, Json{{"direccion", ""}, {"telefono", nullptr}}));
  EXPECT_EQ(cleared["direccion"], nullptr);
  EXPECT_EQ(cleared["telefono"], nullptr);
  // Clearing both fields in one call adds one event, not one per field: the first save and this
  // one make two.
  EXPECT_EQ(contactEvents().size(), 2u);
}

TEST_F(Sucursales, ChangesAreOwnerOnly) {
  // The call context is empty, so once PINs are required nothing identifies an owner. The count
  // then shows that the refusal came before any insert.
  setPinRequired(true);
  EXPECT_EQ(serviceError([&] { createSucursal(local, {}, "X"); }), "ApiError Requiere PIN de dueño");
  EXPECT_EQ(count("sucursales"), 0);
}

TEST_F(Sucursales, ActiveBranchFromMemoryThenStore) {
  EXPECT_EQ(serviceError([&] { requireActiveSucursal(local); }), "No hay sucursal activa");
  EXPECT_EQ(activeSucursalOrNone(local), std::nullopt);
  // Written straight to the store, past setActiveSucursal, so the memory copy is still empty. The
  // next call has to read the store and then fill local.activeSucursalId.
  store.set("active_sucursal_id", "stored-id");
  EXPECT_EQ(requireActiveSucursal(local), "stored-id");
  EXPECT_EQ(local.activeSucursalId, "stored-id");
  store.remove("active_sucursal_id");
  EXPECT_EQ(requireActiveSucursal(local), "stored-id");  // the memory copy holds
  // The store key was removed above, so dropping the memory copy leaves no place to find an id.
  forgetActiveSucursal(local);
  EXPECT_EQ(activeSucursalOrNone(local), std::nullopt);
  // No branch has this id: setting the active branch stores the id without looking it up.
  setActiveSucursal(local, "b-1");
  EXPECT_EQ(store.get("active_sucursal_id"), "b-1");
}

TEST_F(Sucursales, ResolveKeepsTheRememberedOrTakesTheFirstByName) {
  EXPECT_TRUE(toJson(resolveActiveSucursal(local, {})).is_null());
  EXPECT_EQ(activeSucursalOrNone(local), std::nullopt);
  const std::string zeta = toJson(createSucursal(local, {}, "Zeta"))["id"];
  const std::string alfa = toJson(createSucursal(local, {}, "Alfa"))["id"];
  // Zeta is made active although Alfa comes first by name, so the next check can tell a remembered
  // branch from the first of the list.
  setActiveSucursal(local, zeta);
  EXPECT_EQ(toJson(resolveActiveSucursal(local, {}))["id"], zeta);
  deleteSucursal(local, {}, zeta);
  EXPECT_EQ(requireActiveSucursal(local), zeta);  // deleting does not move it
  // The remembered id no longer matches a listed branch, so resolving falls back to Alfa and
  // records it in both the store and memory, as the next two checks show.
  EXPECT_EQ(toJson(resolveActiveSucursal(local, {}))["id"], alfa);
  EXPECT_EQ(store.get("active_sucursal_id"), alfa);
  EXPECT_EQ(local.activeSucursalId, alfa);
}

}  // namespace
}  // namespace zelmora::services
