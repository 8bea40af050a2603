// Lab orders. Lifecycle: (none) --createEncargo--> enviado --advance--> recibido
// --advance--> listo --advance--> entregado ("Encargo ya entregado" past it).
// `advanceEncargo` (venta.create) moves an order one state forward; `stepBackEncargo`
// (the owner only, audited) one state back, to correct a mis-press: a delivered order
// is final for the counter, not for the owner. Both only at the branch that owns it.
#include "services/encargos.h"

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/catalog_input.h"
#include "services/gafa_assembly.h"
#include "services/record_rows.h"
#include "services/sucursales.h"

namespace zelmora::services {
namespace {

constexpr std::string_view kColumns =
    "SELECT id, sucursal_id, ticket, notas, status, created_at, updated_at, gafa_id "
    "FROM encargos";

// The order's record, through the one row reader of orders.
domain::Encargo readEncargo(storage::SqlHandle& db, const std::string& id) {
  static const std::string sql = std::string(kColumns) + " WHERE id = $1";
  std::optional<domain::Encargo> found;
  db.forEachRow(sql, Json::array({id}), [&](const storage::Row& row) { found = record_rows::readEncargo(row); });
  return found.value();
}

}  // namespace

std::optional<std::string> encargoStatusFromJson(const Json& status) {
  if (!status.is_string() || status.get_ref<const std::string&>().empty()) return std::nullopt;
  return status.get<std::string>();
}

std::vector<domain::Encargo> listEncargos(Local& local, const CallContext&,
                                          const std::optional<std::string>& status) {
  static const std::string byStatus =
      std::string(kColumns) +
      " WHERE sucursal_id = $1 AND status = $2 ORDER BY updated_at DESC, id";
  static const std::string open =
      std::string(kColumns) +
      " WHERE sucursal_id = $1 AND status <> 'entregado' ORDER BY updated_at DESC, id";
  const std::string sucursal = requireActiveSucursal(local);
  const bool filtered = status && !status->empty();
  std::vector<domain::Encargo> out;
  local.db.forEachRow(filtered ? byStatus : open,
                      filtered ? Json::array({sucursal, *status}) : Json::array({sucursal}),
                      [&](const storage::Row& row) { out.push_back(record_rows::readEncargo(row)); });
  return out;
}

EncargoInput encargoInputFromArgs(const Json& ticket, const Json& notas,
                                  const std::optional<std::string>& gafaId) {
  EncargoInput in;
  in.ticket = catalog_input::text(ticket);
  in.notas = catalog_input::text(notas);
  if (in.notas && in.notas->empty()) in.notas.reset();
  if (gafaId && !gafaId->empty()) in.gafaId = gafaId;
  return in;
}

domain::Encargo createEncargo(Local& local, const CallContext& ctx, const EncargoInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCreate);
  const std::string sucursal = requireActiveSucursal(local);
  // The ticket is kept exactly as received. A value that is not text has no ticket to
  // keep, and the column refuses NULL, so it is refused here with a clear message.
  if (!input.ticket) throw domain::ServiceError(kTicketInvalido);
  const std::optional<std::string>& gafaId = input.gafaId;
  const std::string id = domain::newId();
  domain::Encargo result;
  local.db.transaction([&] {
    if (gafaId &&
        local.db.select("SELECT 1 FROM gafas WHERE id = $1", Json::array({*gafaId})).empty()) {
      throw domain::ServiceError(kVentaNoEncontrada);
    }
    const std::string now = domain::nowIso(local.clock);
    local.db.execute(
        "INSERT INTO encargos (id, ticket, notas, status, created_at, updated_at, sucursal_id, "
        "gafa_id) VALUES ($1, $2, $3, 'enviado', $4, $4, $5, $6)",
        Json::array({id, *input.ticket, input.notas ? Json(*input.notas) : Json(), now, sucursal,
                     gafaId ? Json(*gafaId) : Json()}));
    writeAudit(local, actor.id, audit::kCreate, audit::kEncargo, id, sucursal);
    result = readEncargo(local.db, id);
  });
  return result;
}

namespace {

// One step of an order at the active branch, in one transaction with its event: `step`
// gives the state it moves to from the stored one (none: the order cannot move that way,
// `refusal`); the event's action is `action`, or the new state itself when null.
template <typename Step>
domain::Encargo moveEncargo(Local& local, const Actor& actor, const std::string& id, Step step,
                            const char* refusal, const char* action) {
  const std::string sucursal = requireActiveSucursal(local);
  domain::Encargo result;
  local.db.transaction([&] {
    const Json rows =
        local.db.select("SELECT status FROM encargos WHERE id = $1 AND sucursal_id = $2",
                        Json::array({id, sucursal}));
    if (rows.empty()) throw domain::ServiceError(kEncargoNoEncontrado);
    const Json& status = rows.front()["status"];
    const std::optional<std::string> to = status.is_string() ? step(status.get<std::string>()) : std::nullopt;
    if (!to) throw domain::ServiceError(refusal);
    local.db.execute("UPDATE encargos SET status = $2, updated_at = $3 WHERE id = $1",
                     Json::array({id, *to, domain::nowIso(local.clock)}));
    writeAudit(local, actor.id, action ? std::string(action) : *to, audit::kEncargo, id, sucursal);
    result = readEncargo(local.db, id);
  });
  return result;
}

}  // namespace

domain::Encargo advanceEncargo(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCreate);
  return moveEncargo(
      local, actor, id, [](const std::string& s) { return domain::nextEncargoStatus(s); }, kEncargoYaEntregado,
      nullptr);
}

domain::Encargo stepBackEncargo(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor owner = requireCapability(local, ctx, domain::kCapVentaCreate, /*ownerOnly=*/true);
  return moveEncargo(
      local, owner, id, [](const std::string& s) { return domain::previousEncargoStatus(s); },
      kEncargoSinPasoAnterior, audit::kStepBack);
}

}  // namespace zelmora::services
