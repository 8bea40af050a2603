// Suppliers (table `proveedores`).
//
// Owns the supplier operations. Phones are stored as digits only (normalizePhone) or
// null; notes trimmed or null. Nothing is removed: deleting sets `activo` to 0, and
// movements keep the supplier's name, which was copied into them when posted.
// Needs: the permission check (`catalogo.write` for changes; the list is open).
// Guarantees: guard, then validation, then one transaction. Thread-safety: none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

// The active suppliers by `nombre`.
std::vector<domain::Proveedor> listProveedores(Local& local, const CallContext& ctx);
// A new supplier as the page sends it (positional: nombre, telefono, notas; the last two
// may be null or left out), read once; reading never fails.
struct ProveedorInput {
  ProveedorInput() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;                            // trimmed; "" when not text
  Checked<std::optional<std::string>> telefono;  // digits only; null or blank is none
  std::optional<std::string> notas;              // trimmed; null, blank or not text is none
};
ProveedorInput proveedorInputFromArgs(const Json& nombre, const Json& telefono, const Json& notas);

// Returns the Proveedor. "Teléfono inválido" writes nothing.
std::optional<domain::Proveedor> createProveedor(Local& local, const CallContext& ctx,
                                                 const ProveedorInput& input);
inline std::optional<domain::Proveedor> createProveedor(Local& local, const CallContext& ctx,
                                                        const Json& nombre,
                                                        const Json& telefono = Json(),
                                                        const Json& notas = Json()) {
  return createProveedor(local, ctx, proveedorInputFromArgs(nombre, telefono, notas));
}
// A change to a supplier ({nombre?, telefono?, notas?}), read once; reading never fails.
// A key that is present replaces the value (null, a blank phone or note clear it); a
// missing key keeps it.
struct ProveedorPatch {
  ProveedorPatch() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;  // trimmed; "" (or not text) keeps the name
  Patch<Checked<std::string>> telefono;  // digits only; null or blank clears
  Patch<std::string> notas;              // trimmed; null, blank or not text clears
};
ProveedorPatch proveedorPatchFromJson(const Json& patch);

// Returns the Proveedor.
std::optional<domain::Proveedor> updateProveedor(Local& local, const CallContext& ctx,
                                                 const std::string& id,
                                                 const ProveedorPatch& patch);
inline std::optional<domain::Proveedor> updateProveedor(Local& local, const CallContext& ctx,
                                                        const std::string& id, const Json& patch) {
  return updateProveedor(local, ctx, id, proveedorPatchFromJson(patch));
}
// Returns null.
Json deleteProveedor(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services
