// `sendRequest`: one call to the multi-shop service with the session's headers, the
// answer envelope, and the offline cache in the client store.
//
// Owns: the base URL and the HTTP client. Everything else is read at each request:
//   the session token, active óptica and branch and the current staff member from the
//   client store; the acting member, PIN and elevation token from the call context.
// Headers (read when the request starts):
//   Accept: application/json                         always
//   Authorization: Bearer <optica_session>           when a token is stored
//   X-Optica-Id / X-Sucursal-Id                      when stored
//   X-Actor-Id (+ X-Actor-Pin when not empty)        the ctx's actor; while the PIN is
//                                                    required, only when a PIN comes too
//   X-Actor-Id = optica_current_staff:<óptica>      otherwise, PIN not required
//   X-Elevation-Token                                when the ctx holds one
//   Content-Type: application/json                   when a body is sent
//   Idempotency-Key                                  the ctx's key, on every method but
//                                                    GET (a repeat of the same write is
//                                                    then answered, not applied again)
// Answers: 204 → none (offline off, nothing else); other 2xx → the body's "data" when
//   the body is an object with that key, else the whole body (unreadable: {}); offline
//   off; held elevation refreshed; GET with cache key stores the payload, any other
//   method clears the cache. Outside 2xx → ApiError(status, body "error" or status text).
// Offline cache: `optica_cache_v1:<key>` holds the payload's JSON text. Used only when
//   the service cannot be reached (TransportError), for a GET with a cache key whose
//   entry reads as JSON: the cached payload comes back and the offline indicator goes
//   on. A write never falls back and is never queued.
// Thread-safety: safe from several threads (the store and the indicator are). The
//   "elevation refreshed" mark is per thread: read it on the thread that made the call.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "api/remote/http_client.h"
#include "services/local.h"
#include "storage/client_store.h"

namespace zelmora::api::remote {

using Json = nlohmann::ordered_json;
using services::CallContext;

// Where the PIN-required flag of the header rules comes from (the active óptica's
// `require_pin`, known from the last `me` answer).
class PinRequirement {
 public:
  virtual ~PinRequirement() = default;
  virtual bool pinRequired() const = 0;
};

class RemoteClient {
 public:
  // REQUIRES: baseUrl has no trailing "/" and passes checkServiceUrl.
  RemoteClient(std::string baseUrl, storage::ClientStore& store, const PinRequirement& pins,
               HttpTimeouts timeouts = {});

  // Returns none for 204. Throws domain::ApiError for a refusal, TransportError when the
  // service cannot be reached and nothing cached applies.
  std::optional<Json> sendRequest(std::string_view method, const std::string& path,
                                  const std::optional<Json>& body,
                                  const std::optional<std::string>& cacheKey,
                                  const CallContext& ctx) const;

  // Removes every offline cache entry.
  void clearOfflineCache() const;

  const std::string& baseUrl() const { return baseUrl_; }
  storage::ClientStore& store() const { return store_; }

  // True when the last successful answer on this thread refreshed a held elevation;
  // reading it clears it.
  static bool takeElevationRefreshed();

 private:
  std::vector<std::pair<std::string, std::string>> headersFor(const CallContext& ctx,
                                                              bool withBody, bool write) const;
  std::optional<Json> fromCache(const std::string& cacheKey) const;

  std::string baseUrl_;
  storage::ClientStore& store_;
  const PinRequirement& pins_;
  HttpClient http_;
};

}  // namespace zelmora::api::remote
