#include "hub/shop_operations.h"

#include "api/local_backend.h"
#include "domain/clock.h"
#include "domain/errors.h"
#include "services/settings.h"
#include "storage/client_store.h"

namespace zelmora::hub {

OpticaStates::Grants OpticaStates::grants(const std::string& opticaId) {
  std::lock_guard lock(mutex_);
  auto it = byOptica_.find(opticaId);
  return it == byOptica_.end() ? Grants() : it->second;
}

void OpticaStates::apply(const std::string& opticaId, const Grants& before, const Grants& after) {
  std::lock_guard lock(mutex_);
  Grants& shared = byOptica_[opticaId];
  for (const auto& [token, grant] : before) {
    if (after.count(token) == 0) shared.erase(token);
  }
  for (const auto& [token, grant] : after) shared[token] = grant;
}

storage::Json runShopOperation(storage::PostgresDatabase& db, OpticaStates& states, const std::string& opticaId,
                               const std::optional<std::string>& sucursalId, const RoutedCall& call,
                               const services::CallContext& ctx) {
  // The client store holds what one installation remembers ("who uses this counter");
  // a request carries that in its headers instead, so each call starts from an empty one
  // (a map in memory: nothing to open per request).
  static const domain::SystemClock clock;
  auto store = storage::ClientStore::inMemory();
  services::Local local(db, *store, clock);
  services::loadRequirePin(local);
  if (sucursalId && !sucursalId->empty()) local.activeSucursalId = *sucursalId;
  const OpticaStates::Grants before = states.grants(opticaId);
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
    states.apply(opticaId, before, local.elevations);  // a refused call may still end a grant
    throw;
  }
  states.apply(opticaId, before, local.elevations);
  return result;
}

int statusOf(const std::exception& error) {
  if (const auto* api = dynamic_cast<const domain::ApiError*>(&error)) return api->status();
  if (dynamic_cast<const domain::InvalidFieldError*>(&error)) return 422;
  if (dynamic_cast<const domain::ForbiddenError*>(&error)) return 403;
  return 400;
}

}  // namespace zelmora::hub
