/*
 * Lists, creates, changes and deactivates suppliers. Input is read in two stages: the page's JSON
 * becomes a ProveedorInput or ProveedorPatch without failing, and a bad phone is raised only when
 * the write function asks for the value, after the capability check and before the transaction.
 * The row change and its audit entry share that transaction, and the stored row is read back for
 * the caller. Names are not compared with those of other suppliers, so duplicates are accepted.
 */
#include "services/catalog_proveedores.h"

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/catalog_input.h"
#include "services/record_rows.h"
#include "services/movements.h"

namespace zelmora::services {

using domain::ServiceError;

namespace {

// Finds deactivated suppliers too; updateProveedor relies on its own `activo` test to refuse them.
constexpr const char* kSelectProveedor =
    "SELECT id, nombre, telefono, notas, activo, created_at FROM proveedores WHERE id = $1";

std::optional<domain::Proveedor> readProveedor(Local& local, const std::string& id) {
  std::optional<domain::Proveedor> found;
  local.db.forEachRow(kSelectProveedor, Json::array({id}),
                      [&](const storage::Row& row) { found = record_rows::readProveedor(row); });
  return found;
}

// Notes are kept trimmed; a blank note (or one that is not text) is no note.
std::optional<std::string> notasValue(const Json& value) {
  std::string n = catalog_input::trimmedText(value);
  if (n.empty()) return std::nullopt;
  return n;
}

// An empty optional becomes JSON null, which is how a missing phone or note is passed to the SQL.
Json optionalText(const std::optional<std::string>& s) { return s ? Json(*s) : Json(); }

}  // namespace

std::vector<domain::Proveedor> listProveedores(Local& local, const CallContext&) {
  std::vector<domain::Proveedor> out;
  local.db.forEachRow(
      "SELECT id, nombre, telefono, notas, activo, created_at FROM proveedores "
      "WHERE activo = 1 ORDER BY nombre, id",
      Json::array(), [&](const storage::Row& row) { out.push_back(record_rows::readProveedor(row)); });
  return out;
}

ProveedorInput proveedorInputFromArgs(const Json& nombre, const Json& telefono, const Json& notas) {
  ProveedorInput in;
  in.nombre = catalog_input::trimmedText(nombre);
  // Checked holds a failed normalization instead of letting it escape, so a caller without the
  // capability gets the permission error rather than the phone error.
  in.telefono = Checked<std::optional<std::string>>::of([&] { return domain::normalizePhone(telefono); });
  in.notas = notasValue(notas);
  return in;
}

std::optional<domain::Proveedor> createProveedor(Local& local, const CallContext& ctx,
                                                 const ProveedorInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const std::string& name = input.nombre;
  // An invalid phone surfaces at get(), before an id is made or the transaction opens.
  const Json phone = optionalText(input.telefono.get());
  const Json note = optionalText(input.notas);
  const std::string id = domain::newId();
  local.db.transaction([&] {
    local.db.execute(
        "INSERT INTO proveedores (id, nombre, telefono, notas, activo, created_at) "
        "VALUES ($1, $2, $3, $4, 1, $5)",
        Json::array({id, name, phone, note, domain::nowIso(local.clock)}));
    writeAudit(local, actor.id, audit::kCreate, audit::kProveedor, id);
  });
  return readProveedor(local, id);
}

ProveedorPatch proveedorPatchFromJson(const Json& patch) {
  ProveedorPatch p;
  p.nombre = catalog_input::trimmedText(patch, "nombre");
  p.telefono = clearableField<std::string>(domain::member(patch, "telefono"), domain::normalizePhone);
  // A missing key leaves the patch field absent, which keeps the stored note. A key holding null,
  // blank text or a non-text value becomes an explicit null, which clears it: {} keeps, {"notas":
  // "  "} clears.
  if (const Json* v = domain::member(patch, "notas")) {
    const std::optional<std::string> n = notasValue(*v);
    p.notas = n ? Patch<std::string>::of(*n) : Patch<std::string>::null();
  }
  return p;
}

std::optional<domain::Proveedor> updateProveedor(Local& local, const CallContext& ctx,
                                                 const std::string& id,
                                                 const ProveedorPatch& patch) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const std::string& patchName = patch.nombre;
  // Presence is tracked apart from the value because a null phone alone could mean either "clear
  // it" or "not sent".
  const bool setPhone = patch.telefono.present();
  const Json phone = setPhone ? optionalText(newValue(patch.telefono)) : Json();
  const bool setNotas = patch.notas.present();
  // Null here covers both a cleared and an absent note; setNotas tells them apart in the UPDATE.
  const Json note = patch.notas.hasValue() ? Json(patch.notas.value()) : Json();

  local.db.transaction([&] {
    const Json rows = local.db.select(kSelectProveedor, Json::array({id}));
    // Updating a deactivated supplier fails as if the id did not exist, so an update cannot alter
    // or revive it.
    if (rows.empty() || domain::toNumber(rows.front()["activo"], 1) != 1) {
      throw ServiceError(kProveedorNoEncontrado);
    }
    const Json& cur = rows.front();
    // All three columns are always written, and those not in the patch get back the value just
    // read in this transaction. For {"telefono": null}, setPhone is true and phone is null, so the
    // phone is cleared while name and notes come from `cur`.
    local.db.execute("UPDATE proveedores SET nombre = $2, telefono = $3, notas = $4 WHERE id = $1",
                     Json::array({id, patchName.empty() ? cur["nombre"] : Json(patchName),
                                  setPhone ? phone : cur["telefono"], setNotas ? note : cur["notas"]}));
    writeAudit(local, actor.id, audit::kUpdate, audit::kProveedor, id);
  });
  return readProveedor(local, id);
}

Json deleteProveedor(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  local.db.transaction([&] {
    // Only an active row is changed, so the count is 0 for an unknown id and for a repeated delete
    // alike. The throw then comes before the audit entry is written.
    const std::uint64_t n =
        local.db.execute("UPDATE proveedores SET activo = 0 WHERE id = $1 AND activo = 1", Json::array({id}))
            .rowsAffected;
    if (n == 0) throw ServiceError(kProveedorNoEncontrado);
    writeAudit(local, actor.id, audit::kDelete, audit::kProveedor, id);
  });
  return Json();
}

}  // namespace zelmora::services
