/*
 * Reads and changes the rows of `categories`. Each change first checks the caller's capability,
 * then raises any refusal held in the parsed input, and only then opens a transaction. Inside it
 * the current row is read, the rules are applied, and the row and its audit entry are written
 * together, so an exception at any step leaves neither. Creating and updating finish by reading
 * the stored row back through getCategory.
 */
#include "services/catalog_categories.h"

#include <algorithm>
#include <vector>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/catalog_input.h"
#include "services/record_rows.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {

using domain::ServiceError;

namespace {

// Used for both the Json reader below and getCategory; listCategories spells out the same columns,
// so the two lists should change together.
constexpr const char* kSelectCategory =
    "SELECT id, nombre, codigo, plantilla, activo, created_at FROM categories WHERE id = $1";

Json readCategory(Local& local, const std::string& id) {
  const Json rows = local.db.select(kSelectCategory, Json::array({id}));
  return rows.empty() ? Json() : rows.front();
}

// The category row when it exists and is active; else "Categoría no encontrada".
Json activeCategoryOrFail(Local& local, const std::string& id) {
  Json row = readCategory(local, id);
  // A deleted category gets the same answer as an id that never existed, so it can be neither
  // changed nor deleted again.
  if (row.is_null() || domain::toNumber(row["activo"], 1) != 1) throw ServiceError(kCategoriaNoEncontrada);
  return row;
}

// A category's plantilla as given: absent (or null) is the default; anything else must
// be one of the four, since every item saved into the category takes its kind from it.
std::string plantillaOrDefault(const Json& plantilla) {
  if (plantilla.is_null()) return domain::kDefaultPlantilla;
  const std::optional<std::string> p = catalog_input::text(plantilla);
  if (!p || !domain::isPlantilla(*p)) throw domain::InvalidFieldError(kPlantillaInvalida);
  return *p;
}

std::string articulosMessage(std::int64_t n) {
  if (n == 1) return "Hay 1 artículo en esta categoría. Cámbialo a otra categoría primero.";
  return "Hay " + std::to_string(n) + " artículos en esta categoría. Cámbialos a otra categoría primero.";
}

}  // namespace

// Names may repeat, as only the code is kept unique; `id` in the ordering keeps equal names in a
// steady order.
std::vector<domain::Category> listCategories(Local& local, const CallContext&) {
  std::vector<domain::Category> out;
  local.db.forEachRow(
      "SELECT id, nombre, codigo, plantilla, activo, created_at FROM categories "
      "WHERE activo = 1 ORDER BY nombre, id",
      Json::array(), [&](const storage::Row& row) { out.push_back(record_rows::readCategory(row)); });
  return out;
}

// The callback runs only when a row is found, so an unknown id leaves the optional empty.
std::optional<domain::Category> getCategory(Local& local, const CallContext&, const std::string& id) {
  std::optional<domain::Category> found;
  local.db.forEachRow(kSelectCategory, Json::array({id}),
                      [&](const storage::Row& row) { found = record_rows::readCategory(row); });
  return found;
}

CategoryInput categoryInputFromArgs(const Json& nombre, const Json& plantilla) {
  CategoryInput in;
  in.nombre = catalog_input::trimmedText(nombre);
  // The refusal is stored here and raised by get() in createCategory, after the capability check.
  // A caller without the right therefore gets the 403 even when the plantilla is invalid too.
  in.plantilla = Checked<std::string>::of([&] { return plantillaOrDefault(plantilla); });
  return in;
}

std::optional<domain::Category> createCategory(Local& local, const CallContext& ctx,
                                               const CategoryInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const std::string& name = input.nombre;
  // Raises the stored refusal, if there is one, before anything is written.
  const std::string plant = input.plantilla.get();
  const std::string id = domain::newId();

  local.db.transaction([&] {
    const std::string base = domain::slugify(name);
    std::vector<std::string> taken;
    // Collects each code that starts with the slug, those of deleted categories included, since
    // their rows still hold their codes. An underscore in the slug matches any character in LIKE,
    // which can bring in extra codes but never misses one with that beginning.
    for (const Json& r : local.db.select("SELECT codigo FROM categories WHERE " + storage::dialect::like(local.db.engine(), "codigo", "$1"),
                                         Json::array({base + "%"}))) {
      if (r["codigo"].is_string()) taken.push_back(r["codigo"].get<std::string>());
    }
    // The time suffix alone can collide (two categories of the same name within one
    // tick of the suffix's range); the next millisecond's suffix is tried instead of
    // letting the insert fail on the unique code.
    std::int64_t ms = local.clock.nowMs();
    std::string code = domain::uniqueCode(name, taken, domain::codeSuffix(ms));
    // For example, "Funda" finds "funda" taken and gets a time suffix; a second "Funda" in the
    // same millisecond finds that code taken as well and takes the suffix of ms + 1.
    while (std::find(taken.begin(), taken.end(), code) != taken.end()) {
      code = domain::uniqueCode(name, taken, domain::codeSuffix(++ms));
    }
    local.db.execute(
        "INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at) "
        "VALUES ($1, $2, $3, $4, 1, $5)",
        Json::array({id, name, code, plant, domain::nowIso(local.clock)}));
    writeAudit(local, actor.id, audit::kCreate, audit::kCategoria, id);
  });
  return getCategory(local, ctx, id);
}

CategoryPatch categoryPatchFromJson(const Json& patch) {
  CategoryPatch p;
  p.nombre = catalog_input::trimmedText(patch, "nombre");
  // Null means "leave as it is" here, while in createCategory it means the default;
  // plantillaOrDefault is therefore never reached with null from a patch.
  if (const Json* v = domain::member(patch, "plantilla"); v != nullptr && !v->is_null()) {
    p.plantilla = Checked<std::string>::of([&] { return plantillaOrDefault(*v); });
  }
  return p;
}

std::optional<domain::Category> updateCategory(Local& local, const CallContext& ctx,
                                               const std::string& id, const CategoryPatch& patch) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const std::string& patchName = patch.nombre;
  // As in createCategory, get() raises an invalid plantilla before the transaction starts.
  const std::optional<std::string> patchPlantilla =
      patch.plantilla ? std::optional<std::string>(patch.plantilla->get()) : std::nullopt;

  local.db.transaction([&] {
    // Read inside the transaction, so the values kept from the old row belong to the state being
    // updated.
    const Json current = activeCategoryOrFail(local, id);
    const std::string nombre = patchName.empty() ? current["nombre"].get<std::string>() : patchName;
    // A row without a plantilla is treated as having the default, and the UPDATE below then stores
    // it.
    std::string plantilla = current["plantilla"].is_string() ? current["plantilla"].get<std::string>()
                                                              : std::string(domain::kDefaultPlantilla);
    const std::string codigo = current["codigo"].is_string() ? current["codigo"].get<std::string>() : "";
    // Sending a default category its present plantilla is accepted, so a form may return all its
    // fields. A different one throws, and the new name in the same patch is dropped with it.
    if (domain::isDefaultCategoryCode(codigo)) {
      if (patchPlantilla && *patchPlantilla != plantilla) throw ServiceError(kPlantillaPredeterminada);
    } else if (patchPlantilla) {
      plantilla = *patchPlantilla;
    }
    // The items' `tipo` follows the new plantilla the next time each item is saved.
    local.db.execute("UPDATE categories SET nombre = $2, plantilla = $3 WHERE id = $1",
                     Json::array({id, nombre, plantilla}));
    writeAudit(local, actor.id, audit::kUpdate, audit::kCategoria, id);
  });
  return getCategory(local, ctx, id);
}

Json deleteCategory(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  local.db.transaction([&] {
    const Json current = activeCategoryOrFail(local, id);
    const std::string codigo = current["codigo"].is_string() ? current["codigo"].get<std::string>() : "";
    if (domain::isDefaultCategoryCode(codigo)) throw ServiceError(kEliminarPredeterminada);
    // `otras` leaves out the category being deleted. `articulos` counts active items only, so
    // inactive ones do not block the deletion and keep pointing to the inactive category.
    const Json counts = local.db.select(
        "SELECT (SELECT COUNT(*) FROM categories WHERE activo = 1 AND id <> $1) AS otras, "
        "(SELECT COUNT(*) FROM items WHERE activo = 1 AND category_id = $1) AS articulos",
        Json::array({id}));
    // Checked before the items: the last category with items in it is refused for being the last.
    if (counts.front()["otras"].get<std::int64_t>() == 0) throw ServiceError(kDebeQuedarUnaCategoria);
    const std::int64_t n = counts.front()["articulos"].get<std::int64_t>();
    if (n > 0) throw ServiceError(articulosMessage(n));
    local.db.execute("UPDATE categories SET activo = 0 WHERE id = $1", Json::array({id}));
    writeAudit(local, actor.id, audit::kDelete, audit::kCategoria, id);
  });
  return Json();
}

}  // namespace zelmora::services
