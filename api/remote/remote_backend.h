// The remote backend: every operation of the system as a call to the multi-shop
// service (remote_client.h), with the same arguments and records as the local backend.
//
// Owns: the client for one base URL and the PIN-required flag of the header rules
//   (the `require_pin` of the active óptica in the last `me` answer, read or cached;
//   until one arrives, the cached `me`, else off).
// Needs: the client store, which outlives it.
// Guarantees: holds exactly the operation names of the system (api/operation_names.h);
//   patient and sale results pass through the row mappers (domain/mappers.h), every
//   other result arrives as the service sent it; a wrong argument is ApiError 400 as in
//   the local backend. `login` never hands the session token to the page: it is stored
//   here and removed from the answer.
// Thread-safety: `call` is safe from several threads; `takeElevationRefreshed` reads the
//   mark of the calling thread's last call.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "api/backend.h"
#include "api/facade.h"
#include "api/remote/remote_client.h"

namespace zelmora::api::remote {

class RemoteBackend final : public Backend, private PinRequirement {
 public:
  // Throws domain::ServiceError when the URL is neither https:// nor http:// to this
  // machine.
  RemoteBackend(std::string baseUrl, storage::ClientStore& store, HttpTimeouts timeouts = {});

  Json call(std::string_view name, const Json& args, const CallContext& ctx) override;
  bool has(std::string_view name) const override;
  bool isRemote() const override { return true; }
  bool takeElevationRefreshed() override { return RemoteClient::takeElevationRefreshed(); }

  const RemoteClient& client() const { return client_; }

  using Handler = std::function<Json(RemoteBackend&, const Json& args, const CallContext&)>;

  // Used by the operation table (remote_operations_*.cpp).
  std::optional<Json> send(std::string_view method, const std::string& path,
                           const std::optional<Json>& body = std::nullopt,
                           const std::optional<std::string>& cacheKey = std::nullopt,
                           const CallContext& ctx = {}) const {
    return client_.sendRequest(method, path, body, cacheKey, ctx);
  }
  Json getMe(const CallContext& ctx);
  void notePinRequirement(const Json& me);

 private:
  bool pinRequired() const override;

  RemoteClient client_;
  std::map<std::string, Handler, std::less<>> table_;
  // -1 unknown, 0 off, 1 on.
  std::atomic<int> pinRequired_{-1};
};

// A factory for the facade (FacadeOptions::makeRemote) over this client store.
RemoteBackendFactory remoteBackendFactory(storage::ClientStore& store, HttpTimeouts timeouts = {});

// The operation table, one file per group.
using RemoteTable = std::map<std::string, RemoteBackend::Handler, std::less<>>;
void addRemoteSessionOperations(RemoteTable& table);
void addRemoteCatalogOperations(RemoteTable& table);
void addRemoteSalesOperations(RemoteTable& table);
void addRemoteStaffOperations(RemoteTable& table);
void addRemoteDataOperations(RemoteTable& table);
void addRemoteReportOperations(RemoteTable& table);

// Payload helpers shared by the tables.
Json payloadOrNull(const std::optional<Json>& payload);

}  // namespace zelmora::api::remote
