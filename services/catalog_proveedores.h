// Suppliers (table `proveedores`).
//
// Owns the supplier operations. Phones are stored as digits only (normalizePhone) or
// null; notes trimmed or null. Nothing is removed: deleting sets `activo` to 0, and
// movements keep the supplier's name, which was copied into them when posted.
// Needs: the permission check (`catalogo.write` for changes; the list is open).
// Guarantees: guard, then validation, then one transaction. Thread-safety: none.
#pragma once

#include <string>

#include "services/local.h"

namespace zelmora::services {

// The active suppliers by `nombre`.
Json listProveedores(Local& local, const CallContext& ctx);
// Returns the Proveedor. "Teléfono inválido" writes nothing.
Json createProveedor(Local& local, const CallContext& ctx, const Json& nombre,
                     const Json& telefono = Json(), const Json& notas = Json());
// patch {nombre?, telefono?, notas?}: a key that is present replaces the value (a blank
// phone or note clears it); a missing key keeps it. Returns the Proveedor.
Json updateProveedor(Local& local, const CallContext& ctx, const std::string& id, const Json& patch);
// Returns null.
Json deleteProveedor(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services
