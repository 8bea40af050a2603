// Sales (`Gafa`): one pair of glasses sold to a patient at a branch — exactly one frame
// taken out of that branch's stock, the lens details and the prescription, optionally
// with a first payment.
//
// Needs: a migrated shop database, the permission check (services/access.h), the
//   active branch, the stock ledger's inner steps. Reads go through gafa_assembly.
// Guarantees: each writing operation runs its guard first, validates every input
//   before its first write, and writes inside one transaction: a sale is recorded whole
//   (row, stock-out movement, line, first payment) or not at all, and an undo likewise.
// Thread-safety: none (database worker only).
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "domain/records.h"
#include "services/gafa_assembly.h"
#include "services/input_fields.h"
#include "services/local.h"
#include "services/movements.h"  // kArticuloNoEncontrado, kDeshacerDesactivado

namespace zelmora::services {

inline constexpr const char* kEligeMontura = "Elige una montura";
inline constexpr const char* kUnaVentaEsUnPar = "Una venta es un par: elige una sola montura";
inline constexpr const char* kCantidadInvalida = "Cantidad inválida";
inline constexpr const char* kNoEsMonturaSuffix = " no es una montura";
inline constexpr const char* kTotalMenorQueCobrado = "El total no puede ser menor que lo cobrado";
inline constexpr const char* kNadaQueActualizar = "Nada que actualizar";
inline constexpr const char* kClienteNoEncontrado = "Cliente no encontrado";

// A new sale as the page sends it, read once at the service edge:
//   {clienteId, sucursalId?, items: [{itemId, cantidad}], rx?, lunas?, notas?,
//    cobro?: {monto, medio}}
// Reading never fails; `recordGafa` checks every rule, in the shop's order, on these
// fields. The prescription, lenses and payment stay as given until their validators
// (domain/validation.h) turn them into records.
struct SaleInput {
  SaleInput() = default;  // not an aggregate: see services/input_fields.h
  std::string clienteId;             // "" when missing or not text
  std::string sucursalId;            // "" (or not text): the active branch
  std::size_t lineCount = 0;         // lines given; 0 when `items` is not a list
  double cantidad = NAN;             // the first line's; NaN when not a number
  std::optional<std::string> itemId;  // the first line's, when text
  Json rx;                           // null when missing
  Json lunas;                        // null when missing
  std::optional<Json> cobro;         // present and not null
  std::string notas;                 // trimmed
};
SaleInput saleInputFromJson(const Json& input);

// A change to a sale ({rx?, lunas?}), read once; reading never fails. A present key,
// null included, replaces the value (null: the empty prescription / no lenses).
struct GafaPatch {
  GafaPatch() = default;  // not an aggregate: see services/input_fields.h
  std::optional<Checked<domain::Rx>> rx;
  std::optional<Checked<domain::Lunas>> lunas;
};
GafaPatch gafaPatchFromJson(const Json& patch);

// -> the new Gafa. Guard `venta.create`.
domain::Gafa createGafa(Local& local, const CallContext& ctx, const SaleInput& input);
inline domain::Gafa createGafa(Local& local, const CallContext& ctx, const Json& input) {
  return createGafa(local, ctx, saleInputFromJson(input));
}
// -> the updated Gafa. Guards `venta.write_rx`, and `venta.write_lunas` when the patch
// has `lunas`.
domain::Gafa updateGafa(Local& local, const CallContext& ctx, const std::string& id,
                        const GafaPatch& patch);
inline domain::Gafa updateGafa(Local& local, const CallContext& ctx, const std::string& id,
                               const Json& patch) {
  return updateGafa(local, ctx, id, gafaPatchFromJson(patch));
}
// Puts the frame back in stock and removes the sale with its line and payments.
// Guard `venta.undo`, then the `allow_undo` setting. Returns null.
Json undoGafa(Local& local, const CallContext& ctx, const std::string& id);
// The sale, or none.
std::optional<domain::Gafa> getGafa(Local& local, const CallContext& ctx, const std::string& id);
// The patient's sales, every branch, newest first.
std::vector<domain::Gafa> listGafasForCliente(Local& local, const CallContext& ctx, const std::string& clienteId);

// Inner step shared with the demo seed: everything `createGafa` does after its guard,
// joining the caller's transaction when there is one. `cobroBy` is stored as the sale's
// and the first payment's `created_by` (null: nobody in the actor slot); reads give the
// seller's name and role with the sale.
// REQUIRES: the caller ran the permission check, or is the first-run setup.
// Writes the sale's audit event (and its first payment's) with `cobroBy` as the actor.
domain::Gafa recordGafa(Local& local, const SaleInput& input,
                        const std::optional<std::string>& cobroBy);

// The branch of a sale's audit events: where it was sold (none for a sale older than
// branches, whose event then takes the active branch).
inline std::optional<std::string> saleBranch(const domain::Gafa& sale) {
  if (sale.sucursal_id.empty()) return std::nullopt;
  return sale.sucursal_id;
}

}  // namespace zelmora::services
