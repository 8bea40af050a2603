// Lab orders (`Encargo`): a job sent to the lens laboratory, followed through
// enviado -> recibido -> listo -> entregado, one step forward at a time. Each order
// belongs to the branch where it was created; every operation works on the active
// branch only ("No hay sucursal activa" without one), except the owner's list of late
// orders, which may span every branch.
// An order may name its laboratory (a supplier), the day the laboratory promised it and
// what it charges; the cost follows the purchase-price rule: it is left out of every
// order returned to a caller who may not see purchase prices, and such a caller may not
// set it ("No tienes permiso").
// Needs: the permission check (`venta.create` for writes), the active branch.
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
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

inline constexpr const char* kCostoInvalido = "Costo inválido";
inline constexpr const char* kDatosEncargoInvalidos = "Datos del encargo inválidos";

// The laboratory, promised day and cost of an order, as the page sends them in an
// object {proveedor_id, fecha_prometida, costo}, read once; reading never fails. Each
// field: absent (a new order has none; a change keeps it), null or blank text (none /
// clear it), or a value: a supplier id; a real day YYYY-MM-DD ("Fecha inválida"); a
// number of soles >= 0, rounded to cents ("Costo inválido"). Not an object (and not
// null): "Datos del encargo inválidos".
struct EncargoDetalles {
  EncargoDetalles() = default;  // not an aggregate: see services/input_fields.h
  Checked<bool> shape;          // refused when the value is not an object
  Patch<Checked<std::string>> proveedorId;
  Patch<Checked<std::string>> fechaPrometida;
  Patch<Checked<double>> costo;
};
EncargoDetalles encargoDetallesFromJson(const Json& detalles);

// A new lab order as the page sends it (positional: ticket, notas, gafaId, detalles),
// read once; reading never fails.
struct EncargoInput {
  EncargoInput() = default;  // not an aggregate: see services/input_fields.h
  std::optional<std::string> ticket;  // text exactly as given; none is refused
  std::optional<std::string> notas;   // text, not empty; else none
  std::optional<std::string> gafaId;  // text, not empty; else none (no linked sale)
  EncargoDetalles detalles;
};
EncargoInput encargoInputFromArgs(const Json& ticket, const Json& notas,
                                  const std::optional<std::string>& gafaId,
                                  const Json& detalles = Json());

// The ticket is stored as received (one that is not text: "Ticket inválido"); empty or
// absent notes are NULL. With a sale id the order links to that sale, which must exist
// ("Venta no encontrada"); the sale may belong to another branch (a patient may collect
// elsewhere). A laboratory must be an active supplier ("Proveedor no encontrado").
domain::Encargo createEncargo(Local& local, const CallContext& ctx, const EncargoInput& input);
inline domain::Encargo createEncargo(Local& local, const CallContext& ctx, const Json& ticket,
                                     const Json& notas = Json(),
                                     const std::optional<std::string>& gafaId = std::nullopt,
                                     const Json& detalles = Json()) {
  return createEncargo(local, ctx, encargoInputFromArgs(ticket, notas, gafaId, detalles));
}
domain::Encargo advanceEncargo(Local& local, const CallContext& ctx, const std::string& id);

// Changes the laboratory, promised day or cost of an order of the active branch
// (`venta.create`; a cost from a caller who may not see purchase prices: 403). The
// fields the change names are set (null clears), the others kept; a change that alters
// something stamps `updated_at` and writes the event `encargo` / `detalles` in the same
// transaction; one that alters nothing writes nothing.
domain::Encargo updateEncargo(Local& local, const CallContext& ctx, const std::string& id,
                              const EncargoDetalles& cambios);
inline domain::Encargo updateEncargo(Local& local, const CallContext& ctx, const std::string& id,
                                     const Json& cambios) {
  return updateEncargo(local, ctx, id, encargoDetallesFromJson(cambios));
}

// The late orders (still `enviado` or `recibido`, promised before today's local day),
// the oldest promise first. `sucursalId`: that branch; none: every branch. The active
// branch's are open to anyone (as its list is); another branch or all of them, to the
// owner only (the open owner window with PINs on).
std::vector<domain::Encargo> listEncargosAtrasados(Local& local, const CallContext& ctx,
                                                   const std::optional<std::string>& sucursalId);

inline constexpr const char* kEncargoSinPasoAnterior = "El encargo ya está en Enviado";
// The owner's correction of a mis-pressed step: the order goes back one state
// (entregado -> listo, ...). Owner only (the open owner window with PINs on), at the
// branch that owns the order; writes the audit event `encargo` / `step_back` with the
// owner as actor, in the same transaction.
domain::Encargo stepBackEncargo(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services
