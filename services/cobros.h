// Payments (`Cobro`) against a sale: taking one, and the owner annulling one.
//
// A payment is never edited or deleted by itself; annulment stamps who and when and
// stops it from counting. Only sales with `controla_cobro` = 1 take payments, and no
// payment may exceed the sale's balance (`validateCobroInput`, shared with the first
// payment of `createGafa`).
// Needs: the permission check, the sale assembly. Each operation: guard, validation,
// one transaction; returns the whole sale read back so the screen shows the new balance.
// Thread-safety: none (database worker only).
#pragma once

#include <string>

#include "domain/records.h"
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kNoControlaCobros = "Esta venta no controla cobros";
inline constexpr const char* kSoloDuenoAnula = "Solo el dueño puede anular cobros";
inline constexpr const char* kCobroNoEncontrado = "Cobro no encontrado";
inline constexpr const char* kCobroYaAnulado = "Este cobro ya está anulado";

// A payment as the page sends it ({monto, medio}), read once; reading never fails. A
// value that is not an object counts as empty.
struct NewCobroInput {
  NewCobroInput() = default;  // not an aggregate: see services/input_fields.h
  Checked<std::string> medio;  // one of the five media
  Json monto;                  // checked against the sale's balance, known only in the write
};
NewCobroInput newCobroInputFromJson(const Json& input);

// -> the Gafa. Guard `venta.cobro`; `medio` is checked before `monto`.
domain::Gafa createCobro(Local& local, const CallContext& ctx, const std::string& gafaId,
                         const NewCobroInput& input);
inline domain::Gafa createCobro(Local& local, const CallContext& ctx, const std::string& gafaId,
                                const Json& input) {
  return createCobro(local, ctx, gafaId, newCobroInputFromJson(input));
}
// -> the Gafa. Guard `venta.cobro`, then the acting member must be the owner.
domain::Gafa anularCobro(Local& local, const CallContext& ctx, const std::string& gafaId,
                         const std::string& cobroId);

}  // namespace zelmora::services
