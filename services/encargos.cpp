// Lab orders. Lifecycle: (none) --createEncargo--> enviado --advance--> recibido
// --advance--> listo --advance--> entregado (final: "Encargo ya entregado").
// Only `advanceEncargo` moves an order, and only at the branch that owns it.
#include "services/encargos.h"

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/mappers.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/gafa_assembly.h"
#include "services/sucursales.h"

namespace zelmora::services {
namespace {

constexpr std::string_view kColumns =
    "SELECT id, sucursal_id, ticket, notas, status, created_at, updated_at, gafa_id "
    "FROM encargos";

Json readEncargo(storage::SqlHandle& db, const std::string& id) {
  static const std::string sql = std::string(kColumns) + " WHERE id = $1";
  return toJson(domain::mapEncargo(db.select(sql, Json::array({id})).at(0)));
}

}  // namespace

Json listEncargos(Local& local, const CallContext&, const Json& status) {
  static const std::string byStatus =
      std::string(kColumns) +
      " WHERE sucursal_id = $1 AND status = $2 ORDER BY updated_at DESC, id";
  static const std::string open =
      std::string(kColumns) +
      " WHERE sucursal_id = $1 AND status <> 'entregado' ORDER BY updated_at DESC, id";
  const std::string sucursal = requireActiveSucursal(local);
  const bool filtered = status.is_string() && !status.get<std::string>().empty();
  const Json rows = filtered ? local.db.select(byStatus, Json::array({sucursal, status}))
                             : local.db.select(open, Json::array({sucursal}));
  Json out = Json::array();
  for (const Json& row : rows) out.push_back(toJson(domain::mapEncargo(row)));
  return out;
}

Json createEncargo(Local& local, const CallContext& ctx, const Json& ticket, const Json& notas,
                   const std::optional<std::string>& gafaId) {
  requireCapability(local, ctx, domain::kCapVentaCreate);
  const std::string sucursal = requireActiveSucursal(local);
  // The ticket is kept exactly as received. A value that is not text has no ticket to
  // keep, and the column refuses NULL, so it is refused here with a clear message.
  if (!ticket.is_string()) throw domain::ServiceError("Ticket inválido");
  const bool hasNotas = notas.is_string() && !notas.get<std::string>().empty();
  const bool linked = gafaId && !gafaId->empty();
  const std::string id = domain::newId();
  Json result;
  local.db.transaction([&] {
    if (linked &&
        local.db.select("SELECT 1 FROM gafas WHERE id = $1", Json::array({*gafaId})).empty()) {
      throw domain::ServiceError(kVentaNoEncontrada);
    }
    const std::string now = domain::nowIso(local.clock);
    local.db.execute(
        "INSERT INTO encargos (id, ticket, notas, status, created_at, updated_at, sucursal_id, "
        "gafa_id) VALUES ($1, $2, $3, 'enviado', $4, $4, $5, $6)",
        Json::array({id, ticket, hasNotas ? notas : Json(), now, sucursal,
                     linked ? Json(*gafaId) : Json()}));
    result = readEncargo(local.db, id);
  });
  return result;
}

Json advanceEncargo(Local& local, const CallContext& ctx, const std::string& id) {
  requireCapability(local, ctx, domain::kCapVentaCreate);
  const std::string sucursal = requireActiveSucursal(local);
  Json result;
  local.db.transaction([&] {
    const Json rows =
        local.db.select("SELECT status FROM encargos WHERE id = $1 AND sucursal_id = $2",
                        Json::array({id, sucursal}));
    if (rows.empty()) throw domain::ServiceError(kEncargoNoEncontrado);
    const Json& status = rows.front()["status"];
    const std::optional<std::string> next =
        status.is_string() ? domain::nextEncargoStatus(status.get<std::string>()) : std::nullopt;
    if (!next) throw domain::ServiceError(kEncargoYaEntregado);
    local.db.execute("UPDATE encargos SET status = $2, updated_at = $3 WHERE id = $1",
                     Json::array({id, *next, domain::nowIso(local.clock)}));
    result = readEncargo(local.db, id);
  });
  return result;
}

}  // namespace zelmora::services
