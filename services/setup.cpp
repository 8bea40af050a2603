// First run and every start of the local backend.
//
// States of a shop database as this file sees it:
//   FRESH      migrated; default categories, no branch (`hasSetup` false).
//   SET UP     at least one active branch (`hasSetup` true); reached by `completeSetup`.
//              From here on `completeSetup` / `createOptica` are owner-only.
//   DEMO       SET UP plus the demo shop, when the wizard asked for it and the catalog
//              was empty.
// `initDb` runs at every start in any state and never creates demo data.
#include "services/setup.h"

#include "domain/dates.h"
#include "domain/mappers.h"
#include "domain/roles.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/client_store_keys.h"
#include "services/demo_seed.h"
#include "services/settings.h"
#include "services/staff.h"
#include "services/sucursales.h"

namespace zelmora::services {
namespace {

std::string trimmedText(const Json& request, std::string_view key) {
  const Json* v = domain::member(request, key);
  return v != nullptr && v->is_string() ? domain::trim(v->get<std::string>()) : std::string();
}

bool flag(const Json& request, std::string_view key) {
  const Json* v = domain::member(request, key);
  return v != nullptr && truthy(*v);
}

}  // namespace

void seedDefaultCategories(Local& local) {
  if (!local.db.select("SELECT 1 FROM categories WHERE activo = 1 LIMIT 1").empty()) return;
  const std::string now = domain::nowIso(local.clock);
  for (const domain::DefaultCategory& c : domain::defaultCategories()) {
    local.db.execute(
        "INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at) "
        "VALUES ($1, $2, $3, $4, 1, $5) ON CONFLICT DO NOTHING",
        Json::array({c.id, c.nombre, c.codigo, c.plantilla, now}));
  }
}

Json initDb(Local& local, const CallContext&) {
  // Nothing during start-up may ask for a PIN.
  local.requirePin = false;
  local.db.transaction([&] {
    seedDefaultCategories(local);
    ensureOwner(local);
  });
  loadRequirePin(local);
  return Json();
}

Json hasSetup(Local& local, const CallContext&) {
  return !local.db.select("SELECT 1 FROM sucursales WHERE activo = 1 LIMIT 1").empty();
}

SetupRequest setupRequestFromJson(const Json& request) {
  SetupRequest r;
  r.opticaNombre = trimmedText(request, "opticaNombre");
  r.sucursalNombre = trimmedText(request, "sucursalNombre");
  r.withDemo = flag(request, "withDemo");
  r.duenoNombre = trimmedText(request, "duenoNombre");
  return r;
}

SetupRequest opticaRequestFromJson(const Json& request) {
  SetupRequest r = setupRequestFromJson(request);
  r.opticaNombre = trimmedText(request, "nombre");
  return r;
}

domain::Sucursal completeSetup(Local& local, const CallContext& ctx, const SetupRequest& request) {
  // The wizard runs before anyone can be asked for a PIN; afterwards the same call
  // would rename the shop and add a branch, which only the owner may do.
  const bool firstSetUp = !hasSetup(local).get<bool>();
  if (!firstSetUp) {
    requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  }
  const std::string& opticaNombre = request.opticaNombre;
  const std::string& sucursalNombre = request.sucursalNombre;
  const bool withDemo = request.withDemo;
  domain::Sucursal sucursal;
  local.db.transaction([&] {
    writeSetting(local, kKeyOpticaNombre, opticaNombre);
    seedDefaultCategories(local);
    sucursal = insertSucursal(local, sucursalNombre);
    if (firstSetUp && !request.duenoNombre.empty()) {
      const domain::NameParts name = domain::splitFullName(request.duenoNombre);
      local.db.execute("UPDATE staff SET nombre = $2, apellido = $3 WHERE id = $1",
                       Json::array({kImplicitOwnerId, name.nombre, name.apellido}));
    }
    if (withDemo) seedDemo(local, sucursal.id);
  });
  setActiveSucursal(local, sucursal.id);
  if (firstSetUp && !loadRequirePin(local)) local.store.set(kKeyCurrentStaffLocal, kImplicitOwnerId);
  return sucursal;
}

domain::SetupResult createOptica(Local& local, const CallContext& ctx,
                                 const SetupRequest& request) {
  domain::SetupResult result;
  result.sucursal = completeSetup(local, ctx, request);
  result.optica = domain::mapOptica(localOptica(local));
  return result;
}

}  // namespace zelmora::services
