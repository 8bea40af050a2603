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
#include "services/catalog_input.h"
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

EncargoInput encargoInputFromArgs(const Json& ticket, const Json& notas,
                                  const std::optional<std::string>& gafaId) {
  EncargoInput in;
  in.ticket = catalog_input::text(ticket);
  in.notas = catalog_input::text(notas);
  if (in.notas && in.notas->empty()) in.notas.reset();
  if (gafaId && !gafaId->empty()) in.gafaId = gafaId;
  return in;
}

Json createEncargo(Local& local, const CallContext& ctx, const EncargoInput& input) {
  requireCapability(local, ctx, domain::kCapVentaCreate);
  const std::string sucursal = requireActiveSucursal(local);
  // The ticket is kept exactly as received. A value that is not text has no ticket to
  // keep, and the column refuses NULL, so it is refused here with a clear message.
  if (!input.ticket) throw domain::ServiceError(kTicketInvalido);
  const std::optional<std::string>& gafaId = input.gafaId;
  const std::string id = domain::newId();
  Json result;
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
