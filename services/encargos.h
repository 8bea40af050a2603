// Lab orders (`Encargo`): a job sent to the lens laboratory, followed through
// enviado -> recibido -> listo -> entregado, one step forward at a time. Each order
// belongs to the branch where it was created; every operation works on the active
// branch only ("No hay sucursal activa" without one).
// Needs: the permission check (`venta.create` for writes), the active branch.
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kEncargoNoEncontrado = "Encargo no encontrado";
inline constexpr const char* kEncargoYaEntregado = "Encargo ya entregado";

// The state a list of orders asks for, read once from the caller's value: a non-empty
// text names a state; anything else (none, null, "", not text) asks for the open orders.
std::optional<std::string> encargoStatusFromJson(const Json& status);

// With a state: the active branch's orders in it; without: its open orders (not
// `entregado`). Newest `updated_at` first. No guard.
std::vector<domain::Encargo> listEncargos(Local& local, const CallContext& ctx,
                                          const std::optional<std::string>& status = std::nullopt);
inline constexpr const char* kTicketInvalido = "Ticket inválido";

// A new lab order as the page sends it (positional: ticket, notas, gafaId), read once;
// reading never fails.
struct EncargoInput {
  EncargoInput() = default;  // not an aggregate: see services/input_fields.h
  std::optional<std::string> ticket;  // text exactly as given; none is refused
  std::optional<std::string> notas;   // text, not empty; else none
  std::optional<std::string> gafaId;  // text, not empty; else none (no linked sale)
};
EncargoInput encargoInputFromArgs(const Json& ticket, const Json& notas,
                                  const std::optional<std::string>& gafaId);

// The ticket is stored as received (one that is not text: "Ticket inválido"); empty or
// absent notes are NULL. With a sale id the order links to that sale, which must exist
// ("Venta no encontrada"); the sale may belong to another branch (a patient may collect
// elsewhere).
domain::Encargo createEncargo(Local& local, const CallContext& ctx, const EncargoInput& input);
inline domain::Encargo createEncargo(Local& local, const CallContext& ctx, const Json& ticket,
                                     const Json& notas = Json(),
                                     const std::optional<std::string>& gafaId = std::nullopt) {
  return createEncargo(local, ctx, encargoInputFromArgs(ticket, notas, gafaId));
}
domain::Encargo advanceEncargo(Local& local, const CallContext& ctx, const std::string& id);

inline constexpr const char* kEncargoSinPasoAnterior = "El encargo ya está en Enviado";
// The owner's correction of a mis-pressed step: the order goes back one state
// (entregado -> listo, ...). Owner only (the open owner window with PINs on), at the
// branch that owns the order; writes the audit event `encargo` / `step_back` with the
// owner as actor, in the same transaction.
domain::Encargo stepBackEncargo(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services
