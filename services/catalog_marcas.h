// Brands (table `marcas`).
//
// Owns the brand operations. Brand names are unique among the active brands without
// regard to ASCII letter case (SQLite's lower() on both sides, the candidate trimmed).
// Items refer to a brand by name only (their `marca` attribute), so a rename rewrites
// every item, active or not, whose `marca` is exactly the old name — in the same
// transaction as the rename: a rename is applied whole or not at all.
// Nothing is removed: deleting sets `activo` to 0; items keep the name.
// Needs: the permission check (`catalogo.write` for changes; the list is open).
// Thread-safety: none (database worker only).
#pragma once

#include <string>
#include <vector>

#include "domain/records.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kMarcaNoEncontrada = "Marca no encontrada";
inline constexpr const char* kMarcaRepetida = "Ya existe una marca con ese nombre";

// The active brands by `nombre`.
std::vector<domain::Marca> listMarcas(Local& local, const CallContext& ctx);
// A new brand as the page sends it (positional: nombre), read once; reading never fails.
struct MarcaInput {
  MarcaInput() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;  // trimmed; "" when not text
};
MarcaInput marcaInputFromArgs(const Json& nombre);

// Returns the Marca.
std::optional<domain::Marca> createMarca(Local& local, const CallContext& ctx,
                                         const MarcaInput& input);
inline std::optional<domain::Marca> createMarca(Local& local, const CallContext& ctx,
                                                const Json& nombre) {
  return createMarca(local, ctx, marcaInputFromArgs(nombre));
}
// A change to a brand ({nombre?}), read once; reading never fails.
struct MarcaPatch {
  MarcaPatch() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;  // trimmed; "" (or not text) keeps the name
};
MarcaPatch marcaPatchFromJson(const Json& patch);

// Returns the Marca.
std::optional<domain::Marca> updateMarca(Local& local, const CallContext& ctx,
                                         const std::string& id, const MarcaPatch& patch);
inline std::optional<domain::Marca> updateMarca(Local& local, const CallContext& ctx,
                                                const std::string& id, const Json& patch) {
  return updateMarca(local, ctx, id, marcaPatchFromJson(patch));
}
// Returns null.
Json deleteMarca(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services
