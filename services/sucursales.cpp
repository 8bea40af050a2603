// Branches and the active branch.
//
// Active branch lifecycle: none -> remembered (setActiveSucursal: resolveActiveSucursal,
// the first-run set-up) -> none (signing out forgets it). Deleting a branch leaves the
// remembered id alone; the account screen resolves the active branch right after, which
// moves it to the first active branch by name.
#include "services/sucursales.h"

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/roles.h"
#include "domain/validation.h"
#include "domain/text.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/record_rows.h"

namespace zelmora::services {
namespace {

// Has no filter on `activo`, so deleted branches are found too; callers that need an active one go
// through `activeSucursalRow`. The columns match those of `listSucursales`, since
// `record_rows::readSucursal` reads the rows of both.
constexpr const char* kSelectById =
    "SELECT id, nombre, created_at, activo, direccion, telefono FROM sucursales WHERE id = $1";

// None when no row has the id. The callers that use `.value()` have just inserted the row or found
// it in the same transaction.
std::optional<domain::Sucursal> readSucursal(Local& local, const std::string& id) {
  std::optional<domain::Sucursal> found;
  local.db.forEachRow(kSelectById, Json::array({id}),
                      [&](const storage::Row& row) { found = record_rows::readSucursal(row); });
  return found;
}

// The branch as a guarded change may touch it: present and active.
Json activeSucursalRow(Local& local, const std::string& id) {
  // An unknown id and a deleted branch get the same refusal. The changes call this inside their
  // transaction, so the check and the write that relies on it belong together.
  const Json rows = local.db.select(kSelectById, Json::array({id}));
  if (rows.empty() || domain::toNumber(rows[0]["activo"], 1) != 1) {
    throw domain::ServiceError(kSucursalNoEncontrada);
  }
  return rows[0];
}

}  // namespace

void setActiveSucursal(Local& local, const std::string& id) {
  // The store goes first: if that write throws, the memory copy still holds the previous id.
  local.store.set(kKeyActiveSucursal, id);
  local.activeSucursalId = id;
}

std::optional<std::string> activeSucursalOrNone(Local& local) {
  // An empty id in memory counts as none and falls through to the store, where an empty value
  // counts as none as well.
  if (local.activeSucursalId && !local.activeSucursalId->empty()) return local.activeSucursalId;
  std::optional<std::string> stored = local.store.get(kKeyActiveSucursal);
  if (!stored || stored->empty()) return std::nullopt;
  local.activeSucursalId = stored;
  return stored;
}

std::string requireActiveSucursal(Local& local) {
  std::optional<std::string> id = activeSucursalOrNone(local);
  if (!id) throw domain::ServiceError(kNoHaySucursalActiva);
  return *id;
}

// The stored key stays, so the next `activeSucursalOrNone` would load the same id again unless the
// caller removes the key too.
void forgetActiveSucursal(Local& local) { local.activeSucursalId.reset(); }

void clearActiveSucursal(Local& local) {
  // Resetting memory alone would not be enough, because `activeSucursalOrNone` refills it from
  // this key.
  local.store.remove(kKeyActiveSucursal);
  local.activeSucursalId.reset();
}

// Opens no transaction and writes no audit event: a caller that needs both, like `createSucursal`,
// wraps it. Address and phone are not set here; they come later through `updateSucursalContacto`.
domain::Sucursal insertSucursal(Local& local, std::string_view nombre) {
  const std::string id = domain::newId();
  local.db.execute(
      "INSERT INTO sucursales (id, nombre, created_at, activo) VALUES ($1, $2, $3, 1)",
      Json::array({id, domain::trim(nombre), domain::nowIso(local.clock)}));
  return readSucursal(local, id).value();
}

std::vector<domain::Sucursal> listSucursales(Local& local, const CallContext&) {
  std::vector<domain::Sucursal> out;
  // `id` breaks ties between branches of the same name, so the first entry, which
  // `resolveActiveSucursal` falls back to, does not vary between calls.
  local.db.forEachRow(
      "SELECT id, nombre, created_at, activo, direccion, telefono FROM sucursales WHERE activo = 1 "
      "ORDER BY nombre, id",
      Json::array(), [&](const storage::Row& row) { out.push_back(record_rows::readSucursal(row)); });
  return out;
}

Checked<std::string> newSucursalNombre(const Json& nombre) {
  if (nombre.is_string()) return Checked<std::string>(domain::trim(nombre.get_ref<const std::string&>()));
  if (nombre.is_null()) return Checked<std::string>(std::string());
  // The refusal is kept inside the `Checked` and comes out at `get()`. A number such as 42
  // therefore does not fail here but in `createSucursal`, after its capability check.
  return Checked<std::string>::of([]() -> std::string { throw domain::ServiceError(kSucursalNombreObligatorio); });
}

domain::Sucursal createSucursal(Local& local, const CallContext& ctx,
                                const Checked<std::string>& nombre) {
  // Comes before `nombre.get()`, so a caller without the capability is refused for that and not
  // for the name.
  const Actor actor = requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  // A blank name is stored as it comes: the screens refuse it before calling.
  const std::string& name = nombre.get();
  domain::Sucursal created;
  // The branch and its audit event are written together or not at all.
  local.db.transaction([&] {
    created = insertSucursal(local, name);
    writeAudit(local, actor.id, audit::kCreate, audit::kSucursal, created.id, created.id);
  });
  return created;
}

// Anything but a string leaves the name empty, which `updateSucursal` refuses once it has found
// the branch.
SucursalNombre sucursalNombreFromJson(const Json& nombre) {
  SucursalNombre n;
  if (nombre.is_string()) n.nombre = domain::trim(nombre.get_ref<const std::string&>());
  return n;
}

domain::Sucursal updateSucursal(Local& local, const CallContext& ctx, const std::string& id,
                                const SucursalNombre& nombre) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  domain::Sucursal updated;
  local.db.transaction([&] {
    activeSucursalRow(local, id);
    const std::string& name = nombre.nombre;
    if (name.empty()) throw domain::ServiceError(kSucursalNombreObligatorio);
    local.db.execute("UPDATE sucursales SET nombre = $2 WHERE id = $1", Json::array({id, name}));
    // Read back rather than built from the input, so the result also carries the fields this
    // update does not touch.
    updated = readSucursal(local, id).value();
    writeAudit(local, actor.id, audit::kUpdate, audit::kSucursal, id, id);
  });
  return updated;
}

SucursalContacto sucursalContactoFromJson(const Json& datos) {
  SucursalContacto c;
  // The checks run in a fixed order, shape, address, phone, and the first failure is the one kept
  // for `get()`. With a bad address and a bad phone, the address is reported.
  c.datos = Checked<std::pair<std::string, std::string>>::of([&] {
    if (!datos.is_object()) throw domain::InvalidFieldError(kSucursalDatosInvalidos);
    const Json* direccion = domain::member(datos, "direccion");
    std::string dir;
    if (direccion != nullptr && !direccion->is_null()) {
      if (!direccion->is_string()) throw domain::InvalidFieldError(kDireccionInvalida);
      dir = domain::trim(direccion->get_ref<const std::string&>());
      // Measured after trimming, so outer spaces do not count. `size()` counts bytes, not letters:
      // in UTF-8 "ñ" takes two, so 100 of them reach the limit of 200.
      if (dir.size() > kDireccionMaxBytes) throw domain::InvalidFieldError(kDireccionMuyLarga);
    }
    const Json* telefono = domain::member(datos, "telefono");
    // A missing phone ends up as "", which the update stores as NULL.
    std::string tel = telefono ? domain::normalizePhone(*telefono).value_or("") : std::string();
    return std::make_pair(dir, tel);
  });
  return c;
}

domain::Sucursal updateSucursalContacto(Local& local, const CallContext& ctx, const std::string& id,
                                        const SucursalContacto& contacto) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  // Named references, not a structured binding: the lambda below reads them, and the
  // in-page compiler refuses a binding captured by a lambda.
  const std::string& direccion = contacto.datos.get().first;
  // Both `get()` calls come before the transaction, so invalid data is refused before an unknown
  // branch is. `updateSucursal` does it the other way round: branch first, then name.
  const std::string& telefono = contacto.datos.get().second;
  domain::Sucursal updated;
  local.db.transaction([&] {
    activeSucursalRow(local, id);
    // Both columns are written each time: an input with only `telefono` also clears the stored
    // address. Empty text becomes NULL, so "no address" has one stored form.
    local.db.execute("UPDATE sucursales SET direccion = $2, telefono = $3 WHERE id = $1",
                     Json::array({id, direccion.empty() ? Json() : Json(direccion),
                                  telefono.empty() ? Json() : Json(telefono)}));
    updated = readSucursal(local, id).value();
    writeAudit(local, actor.id, audit::kContacto, audit::kSucursal, id, id);
  });
  return updated;
}

Json deleteSucursal(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  local.db.transaction([&] {
    activeSucursalRow(local, id);
    // Counts the active branches other than this one. With A and B active, deleting A finds 1 and
    // goes ahead; deleting B afterwards finds 0 and is refused. Being in the same transaction as
    // the UPDATE keeps the count valid for it.
    const Json others = local.db.select(
        "SELECT COUNT(*) AS n FROM sucursales WHERE activo = 1 AND id <> $1", Json::array({id}));
    if (domain::toNumber(others[0]["n"]) < 1) throw domain::ServiceError(kDebeQuedarUnaSucursal);
    local.db.execute("UPDATE sucursales SET activo = 0 WHERE id = $1", Json::array({id}));
    writeAudit(local, actor.id, audit::kDelete, audit::kSucursal, id, id);
  });
  return nullptr;
}

std::optional<domain::Sucursal> resolveActiveSucursal(Local& local, const CallContext& ctx) {
  const std::vector<domain::Sucursal> list = listSucursales(local, ctx);
  // Returns before anything is written, so a remembered id survives when no branch is active.
  if (list.empty()) return std::nullopt;
  const std::optional<std::string> remembered = activeSucursalOrNone(local);
  // Starts at the first branch by name, which stands when nothing is remembered or the remembered
  // id is no longer in the active list. The pointer refers into `list`, which must stay unchanged
  // until the return copies the branch.
  const domain::Sucursal* chosen = &list[0];
  if (remembered) {
    for (const domain::Sucursal& s : list) {
      if (s.id == *remembered) {
        chosen = &s;
        break;
      }
    }
  }
  // Runs even when the choice is the remembered one, so each successful call writes the store and
  // leaves it equal to the memory copy.
  setActiveSucursal(local, chosen->id);
  return *chosen;
}

}  // namespace zelmora::services
