// A RemoteBackend lives while the remote backend is selected: the facade builds a fresh
// one at each selection (sign-in, boot) and drops it when the local backend is chosen.
// It keeps nothing of a session but the PIN-required flag, which the next `me` answer
// corrects.
#include "api/remote/remote_backend.h"

#include "api/boot.h"
#include "api/client_keys.h"
#include "api/local_backend.h"
#include "api/operation_names.h"
#include "domain/json_text.h"

namespace zelmora::api::remote {

RemoteBackend::RemoteBackend(std::string baseUrl, storage::ClientStore& store,
                             HttpTimeouts timeouts)
    : client_(std::move(baseUrl), store, *this, timeouts) {
  addRemoteSessionOperations(table_);
  addRemoteCatalogOperations(table_);
  addRemoteSalesOperations(table_);
  addRemoteStaffOperations(table_);
  addRemoteDataOperations(table_);
  addRemoteReportOperations(table_);
}

Json RemoteBackend::call(std::string_view name, const Json& args, const CallContext& ctx) {
  auto it = table_.find(name);
  if (it == table_.end()) throw unknownOperation(name);
  return it->second(*this, args, ctx);
}

bool RemoteBackend::has(std::string_view name) const { return table_.count(name) != 0; }

Json RemoteBackend::getMe(const CallContext& ctx) {
  Json me = payloadOrNull(send("GET", "/me", std::nullopt, std::string("me"), ctx));
  notePinRequirement(me);
  return me;
}

void RemoteBackend::notePinRequirement(const Json& me) {
  if (me.is_object()) pinRequired_ = pinRequirementOf(me) ? 1 : 0;
}

bool RemoteBackend::pinRequired() const {
  int known = pinRequired_.load();
  if (known >= 0) return known == 1;
  // Before any `me` in this run (a call right after a restart): the last one seen.
  try {
    auto text = client_.store().get(std::string(kKeyCachePrefix) + "me");
    if (!text) return false;
    Json me = domain::parseJsonText(*text);
    return !me.is_discarded() && pinRequirementOf(me);
  } catch (const storage::ClientStoreError&) {
    return false;
  }
}

Json payloadOrNull(const std::optional<Json>& payload) { return payload ? *payload : Json(); }

RemoteBackendFactory remoteBackendFactory(storage::ClientStore& store, HttpTimeouts timeouts) {
  return [&store, timeouts](const std::string& baseUrl) -> std::unique_ptr<Backend> {
    return std::make_unique<RemoteBackend>(baseUrl, store, timeouts);
  };
}

}  // namespace zelmora::api::remote
