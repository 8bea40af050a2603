// Payments. Lifecycle of a payment:
//   (none) --createCobro / createGafa's first payment--> VALID: counts toward what is paid.
//   VALID --anularCobro (owner only)--> ANNULLED: `anulado_at`/`anulado_by` stamped;
//            amount, medium and author stay; no longer counts. Final.
//   VALID | ANNULLED --undoGafa--> (gone, with its sale).
#include "services/cobros.h"

#include <optional>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/roles.h"
#include "domain/sale_amounts.h"
#include "domain/validation.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/gafa_assembly.h"
#include "services/gafas.h"

namespace zelmora::services {
namespace {

using domain::ServiceError;

// The staff id to stamp on a payment: the member in the actor slot, none when the
// slot is empty (the implicit owner acting for nobody in particular).
Json slotActor(const CallContext& ctx, const std::string& actorId) {
  if (!ctx.actorId && actorId == kImplicitOwnerId) return Json();
  return actorId;
}

}  // namespace

NewCobroInput newCobroInputFromJson(const Json& input) {
  NewCobroInput in;
  const Json* medio = domain::member(input, "medio");
  in.medio = Checked<std::string>::of([&] { return domain::validateMedio(medio ? *medio : Json()); });
  if (const Json* monto = domain::member(input, "monto")) in.monto = *monto;
  return in;
}

domain::Gafa createCobro(Local& local, const CallContext& ctx, const std::string& gafaId,
                         const NewCobroInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCobro);
  storage::SqlHandle& db = local.db;
  domain::Gafa result;
  db.transaction([&] {
    const domain::Gafa sale = requireGafa(db, gafaId);
    if (sale.controla_cobro != 1) throw ServiceError(kNoControlaCobros);
    domain::CobroInput cobro;
    cobro.medio = input.medio.get();
    cobro.monto = domain::validateMonto(input.monto, domain::saleBalance(sale));
    const std::string cobroId = domain::newId();
    db.execute(
        "INSERT INTO cobros (id, gafa_id, monto, medio, created_at, created_by) "
        "VALUES ($1, $2, $3, $4, $5, $6)",
        Json::array({cobroId, gafaId, cobro.monto, cobro.medio,
                     domain::nowIso(local.clock), slotActor(ctx, actor.id)}));
    writeAudit(local, actor.id, audit::kCreate, audit::kCobro, cobroId, saleBranch(sale));
    result = requireGafa(db, gafaId);
  });
  return result;
}

domain::Gafa anularCobro(Local& local, const CallContext& ctx, const std::string& gafaId,
                         const std::string& cobroId) {
  // The member the guard resolved (and, with PINs on, verified) must be the owner.
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCobro);
  if (!domain::isOwner(actor.role)) throw domain::ApiError(403, kSoloDuenoAnula);

  storage::SqlHandle& db = local.db;
  domain::Gafa result;
  db.transaction([&] {
    const Json rows = db.select("SELECT anulado_at FROM cobros WHERE id = $1 AND gafa_id = $2",
                                Json::array({cobroId, gafaId}));
    if (rows.empty()) throw ServiceError(kCobroNoEncontrado);
    const Json& anulado = rows.front()["anulado_at"];
    if (!domain::isCobroInForce(anulado.is_string() ? domain::Nullable<std::string>(anulado.get<std::string>())
                                                    : std::nullopt)) {
      throw ServiceError(kCobroYaAnulado);
    }
    db.execute("UPDATE cobros SET anulado_at = $3, anulado_by = $4 WHERE id = $1 AND gafa_id = $2",
               Json::array({cobroId, gafaId, domain::nowIso(local.clock), slotActor(ctx, actor.id)}));
    result = requireGafa(db, gafaId);
    writeAudit(local, actor.id, audit::kAnular, audit::kCobro, cobroId, saleBranch(result));
  });
  return result;
}

}  // namespace zelmora::services
