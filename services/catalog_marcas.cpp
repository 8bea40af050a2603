/*
 * Lists, creates, renames and deactivates brands. Each change first checks the caller's
 * capability, then runs its checks, its SQL and its audit entry inside one transaction, so an
 * error thrown midway leaves none of them applied. Create and update read the row again afterwards
 * and return it as stored. Raw JSON from the page is turned into MarcaInput or MarcaPatch before
 * the write functions use it.
 */
#include "services/catalog_marcas.h"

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
#include "storage/sql_dialect.h"

namespace zelmora::services {

using domain::ServiceError;

namespace {

// Renaming a brand renames it in every item that names it. Items whose stored attributes
// are not JSON cannot hold the brand and are left alone rather than failing the rename.
template <storage::Engine E>
constexpr auto kRenameMarcaInItems =
    storage::SqlText("UPDATE items SET attrs = ") + storage::dialect::jsonSetText<E>("attrs", "marca", "$1") +
    ", updated_at = $2 WHERE CASE WHEN " + storage::dialect::jsonValid<E>("attrs") + " THEN " +
    storage::dialect::jsonText<E>("attrs", "marca") + " END = $3";

// Another active brand of the same name, ignoring ASCII case ($1 name, $2 id left out).
template <storage::Engine E>
constexpr auto kSameMarcaName =
    storage::SqlText("SELECT 1 FROM marcas WHERE activo = 1 AND id <> $2 AND ") +
    storage::dialect::asciiLower<E>("nombre") + " = " + storage::dialect::asciiLower<E>("$1") + " LIMIT 1";

// Has no `activo` filter, so it also finds deactivated brands; updateMarca has to test the column
// itself.
constexpr const char* kSelectMarca = "SELECT id, nombre, activo, created_at FROM marcas WHERE id = $1";

// The result stays empty when no row has this id.
std::optional<domain::Marca> readMarca(Local& local, const std::string& id) {
  std::optional<domain::Marca> found;
  local.db.forEachRow(kSelectMarca, Json::array({id}),
                      [&](const storage::Row& row) { found = record_rows::readMarca(row); });
  return found;
}

// Another active brand (not `exceptId`) with this name, ignoring ASCII case.
bool nameTaken(Local& local, const std::string& name, const std::string& exceptId) {
  // The array order must follow the placeholders: $1 is the name, $2 the id left out. With "Luna"
  // stored, "LUNA" is taken, while "ña" and "Ña" count as different because ñ is outside ASCII.
  return !local.db
              .select(storage::forEngine(local.db, kSameMarcaName<storage::Engine::Sqlite>,
                                         kSameMarcaName<storage::Engine::Postgres>),
                      Json::array({name, exceptId}))
              .empty();
}

}  // namespace

std::vector<domain::Marca> listMarcas(Local& local, const CallContext&) {
  std::vector<domain::Marca> out;
  // The columns must suit record_rows::readMarca, as those of kSelectMarca do. The id settles the
  // order of names that compare equal.
  local.db.forEachRow("SELECT id, nombre, activo, created_at FROM marcas WHERE activo = 1 ORDER BY nombre, id",
                      Json::array(), [&](const storage::Row& row) { out.push_back(record_rows::readMarca(row)); });
  return out;
}

MarcaInput marcaInputFromArgs(const Json& nombre) {
  MarcaInput in;
  in.nombre = catalog_input::trimmedText(nombre);
  return in;
}

std::optional<domain::Marca> createMarca(Local& local, const CallContext& ctx,
                                         const MarcaInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const std::string& name = input.nombre;
  const std::string id = domain::newId();
  local.db.transaction([&] {
    // The new id matches no stored row, so here the exclusion leaves nothing out and every active
    // brand is compared. Testing inside the transaction keeps the test and the insert together.
    if (nameTaken(local, name, id)) throw ServiceError(kMarcaRepetida);
    local.db.execute("INSERT INTO marcas (id, nombre, activo, created_at) VALUES ($1, $2, 1, $3)",
                     Json::array({id, name, domain::nowIso(local.clock)}));
    writeAudit(local, actor.id, audit::kCreate, audit::kMarca, id);
  });
  return readMarca(local, id);
}

MarcaPatch marcaPatchFromJson(const Json& patch) {
  MarcaPatch p;
  p.nombre = catalog_input::trimmedText(patch, "nombre");
  return p;
}

std::optional<domain::Marca> updateMarca(Local& local, const CallContext& ctx,
                                         const std::string& id, const MarcaPatch& patch) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const std::string& patchName = patch.nombre;
  local.db.transaction([&] {
    // Read inside the transaction because the old name found here is what the items are matched
    // against further down.
    const Json rows = local.db.select(kSelectMarca, Json::array({id}));
    // A deactivated brand is reported as not found, just like an unknown id.
    if (rows.empty() || domain::toNumber(rows.front()["activo"], 1) != 1) throw ServiceError(kMarcaNoEncontrada);
    const std::string oldName = rows.front()["nombre"].get<std::string>();
    const std::string newName = patchName.empty() ? oldName : patchName;
    // Leaving out the brand's own id lets it keep its name or change only its case, such as "luna"
    // to "Luna".
    if (nameTaken(local, newName, id)) throw ServiceError(kMarcaRepetida);
    local.db.execute("UPDATE marcas SET nombre = $2 WHERE id = $1", Json::array({id, newName}));
    // This comparison is exact, unlike nameTaken: "luna" to "Luna" does rewrite the items, since
    // they hold the name as text. With an unchanged name the items and their `updated_at` are left
    // alone.
    if (newName != oldName) {
      // One statement over all the items, inside the rename's transaction.
      local.db.execute(storage::forEngine(local.db, kRenameMarcaInItems<storage::Engine::Sqlite>,
                                          kRenameMarcaInItems<storage::Engine::Postgres>),
          Json::array({newName, domain::nowIso(local.clock), oldName}));
    }
    writeAudit(local, actor.id, audit::kUpdate, audit::kMarca, id);
  });
  return readMarca(local, id);
}

Json deleteMarca(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  local.db.transaction([&] {
    // The `activo = 1` condition makes an unknown id and an already deleted brand both change 0
    // rows, so a second delete throws and adds no audit entry.
    const std::uint64_t n =
        local.db.execute("UPDATE marcas SET activo = 0 WHERE id = $1 AND activo = 1", Json::array({id}))
            .rowsAffected;
    if (n == 0) throw ServiceError(kMarcaNoEncontrada);
    writeAudit(local, actor.id, audit::kDelete, audit::kMarca, id);
  });
  return Json();
}

}  // namespace zelmora::services
