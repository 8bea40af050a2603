// Item categories (table `categories`) with their attribute templates (plantillas).
//
// Owns the category operations. A category's `codigo` is made once from its name
// (slugify, made unique with a time suffix) and never changes. The five default
// categories (domain::isDefaultCategoryCode) may be renamed but keep their plantilla
// and cannot be deleted. Nothing is removed: deleting sets `activo` to 0.
// Needs: the permission check (`catalogo.write` for changes; reads are open).
// Guarantees: guard, then validation, then one transaction; a refused change writes
// nothing. Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kCategoriaNoEncontrada = "Categoría no encontrada";
inline constexpr const char* kPlantillaPredeterminada =
    "No se puede cambiar la plantilla de una categoría predeterminada";
inline constexpr const char* kEliminarPredeterminada = "No se puede eliminar una categoría predeterminada";
inline constexpr const char* kDebeQuedarUnaCategoria = "Debe quedar al menos una categoría";
inline constexpr const char* kPlantillaInvalida = "Plantilla inválida";

// The active categories by `nombre`.
std::vector<domain::Category> listCategories(Local& local, const CallContext& ctx);
// The category with that id, active or not; none when there is none.
std::optional<domain::Category> getCategory(Local& local, const CallContext& ctx, const std::string& id);
// A new category as the page sends it (positional: nombre, plantilla), read once;
// reading never fails. `plantilla` defaults to `generico` (null or missing); a value
// outside the four plantillas keeps the refusal InvalidFieldError "Plantilla inválida"
// (also raised by updateCategory).
struct CategoryInput {
  CategoryInput() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;              // trimmed; "" when not text
  Checked<std::string> plantilla;  // one of the four
};
CategoryInput categoryInputFromArgs(const Json& nombre, const Json& plantilla);

// Returns the Category.
std::optional<domain::Category> createCategory(Local& local, const CallContext& ctx,
                                               const CategoryInput& input);
inline std::optional<domain::Category> createCategory(Local& local, const CallContext& ctx,
                                                      const Json& nombre,
                                                      const Json& plantilla = Json()) {
  return createCategory(local, ctx, categoryInputFromArgs(nombre, plantilla));
}
// A change to a category ({nombre?, plantilla?}), read once; reading never fails.
struct CategoryPatch {
  CategoryPatch() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;                            // trimmed; "" (or not text) keeps the name
  std::optional<Checked<std::string>> plantilla;  // given and not null
};
CategoryPatch categoryPatchFromJson(const Json& patch);

// Returns the Category.
std::optional<domain::Category> updateCategory(Local& local, const CallContext& ctx,
                                               const std::string& id, const CategoryPatch& patch);
inline std::optional<domain::Category> updateCategory(Local& local, const CallContext& ctx,
                                                      const std::string& id, const Json& patch) {
  return updateCategory(local, ctx, id, categoryPatchFromJson(patch));
}
// Returns null.
Json deleteCategory(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services
