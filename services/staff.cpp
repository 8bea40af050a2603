// Staff operations.
//
// Member lifecycle: active -> inactive (patchStaff activo 0; never the owner) -> active
// again (patchStaff activo 1) or deleted (deleteStaff; final, row kept). The PIN lock is
// access.cpp's; patchStaff and setOwnPin clear it.
//
// Order of each operation: guard (commits its own writes), then every check of the
// input in the order the staff screen expects its messages, then one transaction with
// the change and its audit event, so a change never lands without its event.
#include "services/staff.h"

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/roles.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/catalog_input.h"
#include "services/pin.h"
#include "services/record_rows.h"
#include "services/settings.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {
namespace {

// The one column list a Staff record is read through; the hash stays here.
constexpr const char* kStaffColumns =
    "SELECT id, nombre, apellido, dni, telefono, role, activo, eliminado, NULL AS user_id,"
    " CASE WHEN COALESCE(pin_hash, '') <> '' THEN 1 ELSE 0 END AS has_pin, created_at"
    " FROM staff";

// Roles a member other than the owner may hold. The owner's role never changes and no
// second owner is made, so `dueno` is refused here; any unknown text is refused too, as
// it would leave a member who can do nothing.
bool isStaffRole(const Json& role) {
  return role.is_string() && (role == domain::kRoleVendedor || role == domain::kRoleOptometra);
}

// A PIN as the page sends it: four digits, or the refusal 403 "PIN de 4 dígitos".
Checked<std::string> pinFromJson(const Json* pin) {
  return pin && isPinValue(*pin) ? Checked<std::string>(pin->get<std::string>())
                                 : Checked<std::string>::refused(domain::ApiError(403, kPinDe4Digitos));
}

const Json* present(const Json& obj, const char* key) {
  const Json* v = domain::member(obj, key);
  return v && !v->is_null() ? v : nullptr;
}

Json nullable(const std::optional<std::string>& s) { return s ? Json(*s) : Json(); }

struct OwnerPin {
  bool exists = false;
  std::string id;
  std::string hash;
};

OwnerPin firstActiveOwner(Local& local) {
  const Json rows = local.db.select(
      "SELECT id, pin_hash FROM staff WHERE role = 'dueno' AND activo = 1 AND eliminado = 0 ORDER BY " +
      std::string(storage::dialect::insertionOrder(local.db.engine())) + " LIMIT 1");
  if (rows.empty()) return {};
  return OwnerPin{true, rows[0]["id"].get<std::string>(), catalog_input::textOrEmpty(&rows[0]["pin_hash"])};
}

}  // namespace

void ensureOwner(Local& local) {
  local.db.transaction([&] {
    const Json owners = local.db.select("SELECT id FROM staff WHERE role = 'dueno' LIMIT 1");
    if (!owners.empty()) return;
    std::string nombre = readSetting(local, kKeyOpticaNombre).value_or("");
    if (nombre.empty()) nombre = "Dueño";
    // DO NOTHING on the fixed id: a start must never fail on a row it did not expect.
    local.db.execute(
        "INSERT INTO staff (id, nombre, role, pin_hash, activo, failed_pin_count, locked_until,"
        " created_at) VALUES ($1, $2, 'dueno', '', 1, 0, NULL, $3) ON CONFLICT (id) DO NOTHING",
        Json::array({kImplicitOwnerId, nombre, domain::nowIso(local.clock)}));
  });
}

bool needsPinSetup(Local& local) {
  if (!loadRequirePin(local)) return false;
  ensureOwner(local);
  const OwnerPin owner = firstActiveOwner(local);
  return !owner.exists || owner.hash.empty();
}

std::optional<domain::Staff> getStaffRecord(Local& local, const std::string& id) {
  static const std::string sql = std::string(kStaffColumns) + " WHERE id = $1";
  std::optional<domain::Staff> found;
  local.db.forEachRow(sql, Json::array({id}), [&](const storage::Row& row) { found = record_rows::readStaff(row); });
  return found;
}

StaffListOptions staffListOptionsFromJson(const Json& options) {
  const Json* inactive = domain::member(options, "includeInactive");
  StaffListOptions o;
  o.includeInactive = inactive && truthy(*inactive);
  return o;
}

std::vector<domain::Staff> listStaff(Local& local, const CallContext&, const StaffListOptions& options) {
  static const std::string sql = std::string(kStaffColumns) +
                                 " WHERE eliminado = 0 AND (activo = 1 OR $1 = 1)"
                                 " ORDER BY activo DESC, role, apellido, nombre";
  ensureOwner(local);
  std::vector<domain::Staff> out;
  local.db.forEachRow(sql, Json::array({options.includeInactive ? 1 : 0}),
                      [&](const storage::Row& row) { out.push_back(record_rows::readStaff(row)); });
  return out;
}

StaffInput staffInputFromJson(const Json& input) {
  StaffInput in;
  const Json* role = domain::member(input, "role");
  in.role = role && isStaffRole(*role) ? Checked<std::string>(role->get<std::string>())
                                       : Checked<std::string>::refused(domain::ApiError(400, kRolInvalido));
  in.pin = pinFromJson(domain::member(input, "pin"));
  in.nombre = catalog_input::trimmedText(input, "nombre");
  in.apellido = catalog_input::trimmedText(input, "apellido");
  const Json* dniIn = domain::member(input, "dni");
  const Json* telIn = domain::member(input, "telefono");
  in.dni = Checked<std::optional<std::string>>::of([&] { return domain::normalizeDni(dniIn ? *dniIn : Json()); });
  in.telefono =
      Checked<std::optional<std::string>>::of([&] { return domain::normalizePhone(telIn ? *telIn : Json()); });
  return in;
}

StaffPatch staffPatchFromJson(const Json& patch) {
  StaffPatch p;
  if (const Json* v = present(patch, "nombre")) p.nombre = catalog_input::textOrEmpty(v);
  if (const Json* v = present(patch, "apellido")) p.apellido = catalog_input::textOrEmpty(v);
  p.dni = clearableField<std::string>(domain::member(patch, "dni"), domain::normalizeDni);
  p.telefono = clearableField<std::string>(domain::member(patch, "telefono"), domain::normalizePhone);
  if (const Json* v = present(patch, "role")) p.role = catalog_input::textOrEmpty(v);
  if (const Json* v = present(patch, "activo")) p.activo = truthy(*v);
  if (const Json* v = present(patch, "pin")) {
    if (!(v->is_string() && v->get_ref<const std::string&>().empty())) p.pin = pinFromJson(v);
  }
  return p;
}

std::optional<domain::Staff> createStaff(Local& local, const CallContext& ctx,
                                         const StaffInput& input) {
  const std::string actor =
      requireCapability(local, ctx, domain::kCapCuentaStaff, /*ownerOnly=*/true).id;
  const std::string& role = input.role.get();
  const std::string& pin = input.pin.get();
  const std::string& nombre = input.nombre;
  if (nombre.empty()) throw domain::ApiError(400, kStaffNombreObligatorio);
  const std::string& apellido = input.apellido;
  const auto dni = domain::asApiError([&] { return input.dni.get(); });
  const auto telefono = domain::asApiError([&] { return input.telefono.get(); });

  const std::string hash = hashPin(pin);
  const std::string id = domain::newId();
  std::optional<domain::Staff> created;
  local.db.transaction([&] {
    ensureOwner(local);  // the audit actor may be the implicit owner
    local.db.execute(
        "INSERT INTO staff (id, nombre, apellido, dni, telefono, role, pin_hash, activo,"
        " failed_pin_count, locked_until, created_at, eliminado)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, 1, 0, NULL, $8, 0)",
        Json::array({id, nombre, apellido, nullable(dni), nullable(telefono), role, hash,
                     domain::nowIso(local.clock)}));
    writeAudit(local, actor, "create", "staff", id);
    created = getStaffRecord(local, id);
  });
  return created;
}

std::optional<domain::Staff> patchStaff(Local& local, const CallContext& ctx, const std::string& id,
                                        const StaffPatch& patch) {
  const std::string actor =
      requireCapability(local, ctx, domain::kCapCuentaStaff, /*ownerOnly=*/true).id;
  const Json rows = local.db.select(
      "SELECT id, nombre, apellido, dni, telefono, role, activo, eliminado, pin_hash"
      " FROM staff WHERE id = $1",
      Json::array({id}));
  if (rows.empty() || domain::toNumber(rows[0]["eliminado"], 0) == 1) {
    throw domain::ApiError(404, kPersonaNoEncontrada);
  }
  const Json& row = rows[0];
  const std::string storedRole = catalog_input::textOrEmpty(&row["role"]);

  const std::string nombre = domain::trim(patch.nombre.value_or(catalog_input::textOrEmpty(&row["nombre"])));
  if (nombre.empty()) throw domain::ApiError(400, kStaffNombreObligatorio);
  const std::string apellido =
      domain::trim(patch.apellido.value_or(catalog_input::textOrEmpty(&row["apellido"])));

  // Present, even as null, means "this is the new value": null clears the field.
  Json dni = row["dni"];
  if (patch.dni.present()) dni = nullable(domain::asApiError([&] { return newValue(patch.dni); }));
  Json telefono = row["telefono"];
  if (patch.telefono.present()) {
    telefono = nullable(domain::asApiError([&] { return newValue(patch.telefono); }));
  }

  std::string role = storedRole;
  if (patch.role) {
    const std::string& wanted = *patch.role;
    const bool ownerKeepsRole = domain::isOwner(storedRole) && wanted == domain::kRoleDueno;
    const bool memberValidRole =
        !domain::isOwner(storedRole) && (wanted == domain::kRoleVendedor || wanted == domain::kRoleOptometra);
    if (!ownerKeepsRole && !memberValidRole) throw domain::ApiError(400, kRolInvalido);
    role = wanted;
  }

  int activo = domain::toNumber(row["activo"], 1) == 1 ? 1 : 0;
  if (patch.activo) activo = *patch.activo ? 1 : 0;
  if (domain::isOwner(storedRole) && activo == 0) throw domain::ApiError(400, kNoDesactivarDueno);

  std::string hash = catalog_input::textOrEmpty(&row["pin_hash"]);
  if (patch.pin) hash = hashPin(patch.pin->get());

  std::optional<domain::Staff> updated;
  local.db.transaction([&] {
    ensureOwner(local);
    local.db.execute(
        "UPDATE staff SET nombre = $2, apellido = $3, dni = $4, telefono = $5, role = $6,"
        " activo = $7, pin_hash = $8, failed_pin_count = 0, locked_until = NULL WHERE id = $1",
        Json::array({id, nombre, apellido, dni, telefono, role, activo, hash}));
    writeAudit(local, actor, "update", "staff", id);
    updated = getStaffRecord(local, id);
  });
  return updated;
}

Json deleteStaff(Local& local, const CallContext& ctx, const std::string& id) {
  const std::string actor =
      requireCapability(local, ctx, domain::kCapCuentaStaff, /*ownerOnly=*/true).id;
  const Json rows =
      local.db.select("SELECT role, activo, eliminado FROM staff WHERE id = $1", Json::array({id}));
  if (rows.empty() || domain::toNumber(rows[0]["eliminado"], 0) == 1) {
    throw domain::ApiError(404, kPersonaNoEncontrada);
  }
  if (domain::isOwner(catalog_input::textOrEmpty(&rows[0]["role"]))) throw domain::ApiError(400, kNoEliminarDueno);
  if (domain::toNumber(rows[0]["activo"], 1) == 1) throw domain::ApiError(400, kDesactivaAntes);
  local.db.transaction([&] {
    ensureOwner(local);
    local.db.execute("UPDATE staff SET eliminado = 1, activo = 0 WHERE id = $1", Json::array({id}));
    writeAudit(local, actor, "delete", "staff", id);
  });
  return nullptr;
}

OwnPinInput ownPinInputFromArgs(const Json& pin, const Json& currentPin) {
  OwnPinInput in;
  in.pin = pinFromJson(&pin);
  in.currentPin = catalog_input::textOrEmpty(&currentPin);
  return in;
}

Json setOwnPin(Local& local, const CallContext&, const OwnPinInput& input) {
  const std::string& pin = input.pin.get();
  ensureOwner(local);
  const OwnerPin owner = firstActiveOwner(local);
  if (owner.exists && !owner.hash.empty()) {
    if (input.currentPin.empty()) throw domain::ApiError(401, kPinActualRequerido);
    // The current PIN goes through the same counted check as every other PIN, so this
    // door cannot be used to try all 10000 PINs past the lockout.
    verifyActorPin(local, owner.id, input.currentPin);
  }
  const std::string hash = hashPin(pin);
  local.db.transaction([&] {
    local.db.execute(
        "UPDATE staff SET pin_hash = $1, failed_pin_count = 0, locked_until = NULL"
        " WHERE role = 'dueno'",
        Json::array({hash}));
  });
  return nullptr;
}

Json elevate(Local& local, const CallContext&, const std::string& staffId, const std::string& pin) {
  const Actor actor = verifyActorPin(local, staffId, pin);
  if (!domain::isOwner(actor.role)) throw domain::ApiError(403, kSoloDuenoEleva);
  dropExpiredElevations(local);
  const std::string token = kElevationPrefix + domain::newId();
  const std::int64_t expiresAt = local.clock.nowMs() + kElevationMs;
  local.db.transaction([&] { writeAudit(local, actor.id, "elevation_start", "staff", actor.id); });
  // Held only once its event is stored: a grant never exists without its record.
  local.elevations[token] = ElevationGrant{actor.id, expiresAt};
  return Json{{"token", token}, {"expiresAt", domain::nowIso(expiresAt)}};
}

Json bloquear(Local& local, const CallContext& ctx) {
  const ElevationGrant* grant = heldElevation(local, ctx);
  const std::string staffId = grant ? grant->staffId : "";
  // Dropped first: locking must hold even if its event cannot be written.
  if (ctx.elevationToken) local.elevations.erase(*ctx.elevationToken);
  dropExpiredElevations(local);
  if (!staffId.empty()) {
    local.db.transaction([&] { writeAudit(local, staffId, "elevation_end", "staff", staffId); });
  }
  return nullptr;
}

}  // namespace zelmora::services
