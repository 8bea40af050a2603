// The stock ledger: posting movements, undoing them, listing them.
//
// Owns the `movements` table. Every change of stock is a new row here; rows are never
// edited except to mark them undone, and never deleted. Stock itself is not stored: it
// is the sum of the movements in force (services/stock_sql.h).
//
// Needs: the shop database, the active branch (services/sucursales.h), the `allow_undo`
// switch (services/settings.h) and the permission check (services/access.h).
// Guarantees: each operation runs its guard, then validates all its input, then writes in
// one transaction; an undo never leaves an undo entry without the mark on the movement
// it cancels. The inner steps run no guard: their callers ran their own, and they join
// the caller's transaction.
// Thread-safety: none (database worker only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"

#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kDeshacerDesactivado = "Deshacer está desactivado";
inline constexpr const char* kMovimientoNoEncontrado = "Movimiento no encontrado o ya revertido";
inline constexpr const char* kSalidaDeUnaVenta = "Esta salida es de una venta: deshaz la venta";
inline constexpr const char* kArticuloNoEncontrado = "Artículo no encontrado";
inline constexpr const char* kProveedorNoEncontrado = "Proveedor no encontrado";
inline constexpr const char* kTipoMovimientoInvalido = "Tipo de movimiento inválido";
inline constexpr const char* kLabelCantidad = "Cantidad";
inline constexpr const char* kMotivoDeshacer = "Deshacer movimiento";
inline constexpr const char* kReferenciaRevierte = "Revierte ";
inline constexpr const char* kReferenciaVentaPorDefecto = "Historial clínico";

// What one posting says. `cantidad` is the raw value; the insert reads it as a whole
// number (label "Cantidad").
struct MovementInput {
  MovementInput() = default;  // not an aggregate: see services/input_fields.h
  std::string itemId;
  std::string tipo;
  Json cantidad;
  std::optional<std::string> sucursalId;   // default: the active branch
  std::optional<std::string> motivo;
  std::optional<std::string> proveedor;    // typed freely; trimmed, blank is none
  std::optional<std::string> proveedorId;  // wins over `proveedor`
  std::optional<std::string> referencia;
  // A count correction settles whatever the ledger holds, and rows written by older
  // versions may have left a fractional stock: such a correction may carry a fraction.
  // Every other posting is in whole units.
  bool fractionAllowed = false;
};

// The page's movement object ({itemId, tipo, cantidad, sucursalId, motivo, proveedor,
// proveedorId, referencia}); text fields that are not strings count as absent.
MovementInput movementInputFromJson(const Json& input);

// A quantity of stock: a finite whole number, else InvalidFieldError "{label} inválido".
// Stock is counted in units, so 2.5 is refused like "abc".
std::int64_t requireQuantity(const Json& value, const char* label);

// ---- Inner steps (no guard; join the caller's transaction) ----

// The single writer of the ledger. Validates the whole input (quantity, type, the item,
// the branch, the chosen supplier) before its one insert; returns the new id.
std::string insertMovement(Local& local, const MovementInput& input,
                           const std::optional<std::string>& revertsId = std::nullopt);

// A sale's stock-out: `salida_venta` of minus |quantity| (0 counts as 1), referencia
// default "Historial clínico", branch default the active one.
std::string saleStockOut(Local& local, const std::string& itemId, double quantity,
                         const std::optional<std::string>& referencia,
                         const std::optional<std::string>& sucursalId);

// Undoes the movement in force with this id (any branch): an `ajuste` of the opposite
// quantity that points at it, and the mark on it, together.
// ServiceError "Movimiento no encontrado o ya revertido" when none.
void undoMovementStep(Local& local, const std::string& id);

// ---- Operations ----

// Capability `inventario.ingreso` for an `ingreso`, `inventario.ajuste` otherwise.
// Returns the new movement's id.
std::string postMovement(Local& local, const CallContext& ctx, const MovementInput& input);
inline std::string postMovement(Local& local, const CallContext& ctx, const Json& input) {
  return postMovement(local, ctx, movementInputFromJson(input));
}

// A sale's stock-out as the page sends it (positional after the item id: quantity,
// referencia, sucursalId; each may be null or left out), read once; reading never fails.
struct SalidaVentaInput {
  SalidaVentaInput() = default;  // not an aggregate: see services/input_fields.h
  // null or missing: 1; else a whole number, or the refusal "Cantidad inválido".
  Checked<std::int64_t> cantidad{1};
  std::optional<std::string> referencia;  // text as given; anything else is none
  std::optional<std::string> sucursalId;  // text, not empty; else none (the active branch)
};
SalidaVentaInput salidaVentaInputFromArgs(const Json& quantity, const Json& referencia,
                                          const Json& sucursalId);

// Capability `venta.create`.
std::string postSalidaVenta(Local& local, const CallContext& ctx, const std::string& itemId,
                            const SalidaVentaInput& input);
inline std::string postSalidaVenta(Local& local, const CallContext& ctx, const std::string& itemId,
                                   const Json& quantity = Json(), const Json& referencia = Json(),
                                   const Json& sucursalId = Json()) {
  return postSalidaVenta(local, ctx, itemId, salidaVentaInputFromArgs(quantity, referencia, sucursalId));
}

// Capability `inventario.ajuste`, then the `allow_undo` switch (ApiError 403
// "Deshacer está desactivado"). A sale's stock-out (a movement a sale line points at) is
// refused with ServiceError "Esta salida es de una venta: deshaz la venta": undone alone
// it would put the unit back on the shelf while the sale stays sold. Writes the
// `movement` `undo` audit event with the undo. Returns null.
Json undoMovement(Local& local, const CallContext& ctx, const std::string& id);

// Filter {id, tipo, from, to, q, limit}, all optional; newest first; no capability.
// Limit: `limit`, else 500 when both `from` and `to` are given, else 100.
std::vector<domain::Movement> listMovements(Local& local, const CallContext& ctx,
                                            const Json& filter = Json::object());

// The SQL of listMovements for a filter shape (fixed fragments; values are parameters):
// $1 branch, $2 id, $3 tipo, $4 from, $5 to, $6 pattern, $7 limit. Exposed for the
// benchmark, which runs the same text bare.
std::string listMovementsSql(bool byId, bool tipo, bool from, bool to, bool q,
                             storage::Engine e = storage::Engine::Sqlite);

}  // namespace zelmora::services
