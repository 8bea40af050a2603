#include "hub/shop_operations.h"

#include "api/local_backend.h"
#include "domain/clock.h"
#include "domain/errors.h"
#include "hub/elevation_grants.h"
#include "services/settings.h"
#include "storage/client_store.h"

namespace zelmora::hub {

storage::Json runShopOperation(storage::PostgresDatabase& db, const std::string& opticaId,
                               const std::optional<std::string>& sucursalId, const RoutedCall& call,
                               const services::CallContext& ctx, const std::string& sessionToken) {
  // The client store holds what one installation remembers ("who uses this counter");
  // a request carries that in its headers instead, so each call starts from an empty one
  // (a map in memory: nothing to open per request).
  static const domain::SystemClock clock;
  auto store = storage::ClientStore::inMemory();
  services::Local local(db, *store, clock);
  // Inside a caller's transaction (a remembered write, hub/idempotency.h) the guard's own
  // writes still hold on a refusal: that transaction commits whatever the answer.
  local.callerCommitsRefusals = db.inTransaction();
  services::loadRequirePin(local);
  if (sucursalId && !sucursalId->empty()) local.activeSucursalId = *sucursalId;
  const Grants before = loadGrants(db, opticaId, ctx.elevationToken);
  local.elevations = before;
  api::LocalBackend backend(local);
  // The óptica's writes queue one at a time (see serializeWritesOf), on every thread and
  // process of the service; reads never wait for it.
  db.serializeWritesOf(opticaId);
  struct Release {
    storage::PostgresDatabase& db;
    ~Release() { db.serializeWritesOf(""); }
  } release{db};
  storage::Json result;
  try {
    result = backend.call(call.operation, call.args, ctx);
  } catch (...) {
    saveGrants(db, opticaId, sessionToken, before, local.elevations);  // a refused call may still end a grant
    throw;
  }
  saveGrants(db, opticaId, sessionToken, before, local.elevations);
  return result;
}

int statusOf(const std::exception& error) {
  if (const auto* api = dynamic_cast<const domain::ApiError*>(&error)) return api->status();
  if (dynamic_cast<const domain::InvalidFieldError*>(&error)) return 422;
  if (dynamic_cast<const domain::ForbiddenError*>(&error)) return 403;
  return 400;
}

}  // namespace zelmora::hub
