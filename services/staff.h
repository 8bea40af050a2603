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
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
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
// One member as a Staff record, or none.
std::optional<domain::Staff> getStaffRecord(Local& local, const std::string& id);

// ---- Operations ----
// What the staff list is asked for, read once from the caller's options object:
// `includeInactive` as a truthy value (default false). Reading never fails.
struct StaffListOptions {
  StaffListOptions() = default;  // not an aggregate: see services/input_fields.h
  bool includeInactive = false;
};
StaffListOptions staffListOptionsFromJson(const Json& options);

// Never lists deleted members.
std::vector<domain::Staff> listStaff(Local& local, const CallContext& ctx, const StaffListOptions& options);
inline std::vector<domain::Staff> listStaff(Local& local, const CallContext& ctx, const Json& options) {
  return listStaff(local, ctx, staffListOptionsFromJson(options));
}
// A new member as the page sends it ({nombre, apellido, dni, telefono, role, pin}), read
// once; reading never fails. Refusals are kept as the operation raises them: 400 "Rol
// inválido", 403 "PIN de 4 dígitos"; the document and phone keep their validator's.
struct StaffInput {
  StaffInput() = default;  // not an aggregate: see services/input_fields.h
  Checked<std::string> role;   // `vendedor` or `optometra`
  Checked<std::string> pin;    // four digits
  std::string nombre;          // trimmed; "" is refused
  std::string apellido;        // trimmed
  Checked<std::optional<std::string>> dni;
  Checked<std::optional<std::string>> telefono;
};
StaffInput staffInputFromJson(const Json& input);

// A change to a member: any of `nombre`, `apellido`, `dni`, `telefono`, `role`, `activo`,
// `pin`, read once; reading never fails. A key that is absent or null keeps the stored
// value, except `dni` and `telefono`, where null clears the field; an empty `pin` keeps the
// stored PIN. Which role is valid depends on the member's stored one, so the role is
// checked by the operation.
struct StaffPatch {
  StaffPatch() = default;  // not an aggregate: see services/input_fields.h
  std::optional<std::string> nombre;      // given: its text ("" when not text), untrimmed
  std::optional<std::string> apellido;
  Patch<Checked<std::string>> dni;
  Patch<Checked<std::string>> telefono;
  std::optional<std::string> role;        // given: its text ("" when not text: never valid)
  std::optional<bool> activo;
  std::optional<Checked<std::string>> pin;  // given and not the empty text
};
StaffPatch staffPatchFromJson(const Json& patch);

// Owner-only `cuenta.staff`.
std::optional<domain::Staff> createStaff(Local& local, const CallContext& ctx,
                                         const StaffInput& input);
inline std::optional<domain::Staff> createStaff(Local& local, const CallContext& ctx,
                                                const Json& input) {
  return createStaff(local, ctx, staffInputFromJson(input));
}
// The owner keeps role `dueno`; others may only be `vendedor` or `optometra` (else 400
// "Rol inválido").
std::optional<domain::Staff> patchStaff(Local& local, const CallContext& ctx, const std::string& id,
                                        const StaffPatch& patch);
inline std::optional<domain::Staff> patchStaff(Local& local, const CallContext& ctx,
                                               const std::string& id, const Json& patch) {
  return patchStaff(local, ctx, id, staffPatchFromJson(patch));
}
Json deleteStaff(Local& local, const CallContext& ctx, const std::string& id);  // null
// The owner's new PIN as the page sends it (positional: pin, currentPin), read once;
// reading never fails.
struct OwnPinInput {
  OwnPinInput() = default;  // not an aggregate: see services/input_fields.h
  Checked<std::string> pin;  // four digits, else 403 "PIN de 4 dígitos"
  std::string currentPin;    // text as given; "" when missing or not text
};
OwnPinInput ownPinInputFromArgs(const Json& pin, const Json& currentPin);
// No guard but the knowledge of the current owner PIN (when one is set). The new PIN's
// format is judged first, before anything is read.
Json setOwnPin(Local& local, const CallContext& ctx, const OwnPinInput& input);
inline Json setOwnPin(Local& local, const CallContext& ctx, const Json& pin, const Json& currentPin) {
  return setOwnPin(local, ctx, ownPinInputFromArgs(pin, currentPin));
}
// {"token": "local-elev-<uuid>", "expiresAt": ISO}; the owner's PIN, verified and counted
// whatever the PIN-required switch. The page's PIN is read as text, "" when it is not
// (a wrong PIN like any other).
Json elevate(Local& local, const CallContext& ctx, const std::string& staffId, const std::string& pin);
// Ends the context's elevation (event `elevation_end` when it was still held). null.
Json bloquear(Local& local, const CallContext& ctx);

}  // namespace zelmora::services
