// Staff members (table `staff`), their PINs, and the owner's elevation.
//
// Owns: the staff operations, the owner-row invariant (`ensureOwner`), the elevation
// grants' issue and end (`elevate`, `bloquear`; the grants live in Local::elevations),
// and the audit events of these operations.
// Invariants: exactly one owner row (role `dueno`); it is created as the implicit owner
// "local-dueno" when missing, can be neither deactivated nor deleted, and no second
// owner is ever made. A deleted member keeps its row (`eliminado` 1, `activo` 0) so that
// history keeps its author. The PIN hash never leaves this layer.
// Errors: ApiError with the statuses and messages below (validators' InvalidFieldError
// become ApiError 400). Guards run first and outside the operation's transaction.
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>

#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kRolInvalido = "Rol inválido";
inline constexpr const char* kStaffNombreObligatorio = "Nombre obligatorio";
inline constexpr const char* kPinDe4Digitos = "PIN de 4 dígitos";
inline constexpr const char* kPersonaNoEncontrada = "Persona no encontrada";
inline constexpr const char* kNoDesactivarDueno = "No se puede desactivar al dueño";
inline constexpr const char* kNoEliminarDueno = "No se puede eliminar al dueño";
inline constexpr const char* kDesactivaAntes = "Desactiva a esta persona antes de eliminarla";
inline constexpr const char* kPinActualRequerido = "PIN actual requerido";
inline constexpr const char* kSoloDuenoEleva = "Solo el dueño puede elevar";
inline constexpr const char* kElevationPrefix = "local-elev-";

// ---- Inner steps (no guard) ----
// Inserts the implicit owner when no row has role `dueno` (active or not). Joins the
// caller's transaction when there is one.
void ensureOwner(Local& local);
// PINs required and (after ensureOwner) the first active owner has no PIN, or none exists.
bool needsPinSetup(Local& local);
// One member as a Staff record, or null.
Json getStaffRecord(Local& local, const std::string& id);

// ---- Operations ----
// options: `includeInactive` (default false). Never lists deleted members.
Json listStaff(Local& local, const CallContext& ctx, const Json& options);
// input: `nombre`, `apellido`, `dni`, `telefono`, `role`, `pin`. Owner-only `cuenta.staff`.
Json createStaff(Local& local, const CallContext& ctx, const Json& input);
// patch: any of `nombre`, `apellido`, `dni`, `telefono`, `role`, `activo`, `pin`. A key that
// is absent or null keeps the stored value, except `dni` and `telefono`, where null clears
// the field; an empty `pin` keeps the stored PIN. The owner keeps role `dueno`; others may
// only be `vendedor` or `optometra` (else 400 "Rol inválido").
Json patchStaff(Local& local, const CallContext& ctx, const std::string& id, const Json& patch);
Json deleteStaff(Local& local, const CallContext& ctx, const std::string& id);  // null
// No guard but the knowledge of the current owner PIN (when one is set).
Json setOwnPin(Local& local, const CallContext& ctx, const Json& pin, const Json& currentPin);
// {"token": "local-elev-<uuid>", "expiresAt": ISO}; the owner's PIN, verified and counted
// whatever the PIN-required switch.
Json elevate(Local& local, const CallContext& ctx, const std::string& staffId, const Json& pin);
// Ends the context's elevation (event `elevation_end` when it was still held). null.
Json bloquear(Local& local, const CallContext& ctx);

}  // namespace zelmora::services
