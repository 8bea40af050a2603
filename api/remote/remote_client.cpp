// One request, start to end:
//   headers from the store and ctx → HTTP exchange →
//     transport failure: cached GET? cached payload + offline on : rethrow
//     204: offline off, none
//     outside 2xx: ApiError (offline and cache untouched)
//     2xx: offline off, elevation mark, payload; GET+key stores it, else cache cleared
#include "api/remote/remote_client.h"

#include <iostream>

#include "api/client_keys.h"
#include "api/offline.h"
#include "domain/errors.h"
#include "domain/json_text.h"

namespace zelmora::api::remote {
namespace {

thread_local bool elevationRefreshedOnThisThread = false;

bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

std::optional<std::string> storedValue(storage::ClientStore& store, std::string_view key) {
  auto value = store.get(key);
  if (!present(value)) return std::nullopt;
  return value;
}

Json readBody(const std::string& text) {
  // An unreadable body (empty, HTML from a proxy, cut short) counts as an empty record.
  Json parsed = domain::parseJsonText(text);
  if (parsed.is_discarded()) return Json::object();
  return parsed;
}

std::string errorMessage(const Json& body, const HttpResponse& response) {
  if (body.is_object()) {
    auto it = body.find("error");
    if (it != body.end() && it->is_string() && !it->get<std::string>().empty())
      return it->get<std::string>();
  }
  return response.statusText;
}

}  // namespace

RemoteClient::RemoteClient(std::string baseUrl, storage::ClientStore& store,
                           const PinRequirement& pins, HttpTimeouts timeouts)
    : baseUrl_(std::move(baseUrl)), store_(store), pins_(pins), http_(timeouts) {
  checkServiceUrl(baseUrl_);
}

bool RemoteClient::takeElevationRefreshed() {
  bool value = elevationRefreshedOnThisThread;
  elevationRefreshedOnThisThread = false;
  return value;
}

std::vector<std::pair<std::string, std::string>> RemoteClient::headersFor(const CallContext& ctx,
                                                                          bool withBody,
                                                                          bool write) const {
  std::vector<std::pair<std::string, std::string>> headers;
  headers.emplace_back("Accept", "application/json");
  if (auto token = storedValue(store_, kKeySession))
    headers.emplace_back("Authorization", "Bearer " + *token);
  auto optica = storedValue(store_, kKeyActiveOptica);
  if (optica) headers.emplace_back("X-Optica-Id", *optica);
  if (auto sucursal = storedValue(store_, kKeyActiveSucursal))
    headers.emplace_back("X-Sucursal-Id", *sucursal);

  const bool pinRequired = pins_.pinRequired();
  if (present(ctx.actorId) && (!pinRequired || present(ctx.actorPin))) {
    headers.emplace_back("X-Actor-Id", *ctx.actorId);
    if (present(ctx.actorPin)) headers.emplace_back("X-Actor-Pin", *ctx.actorPin);
  } else if (!pinRequired && optica) {
    std::optional<std::string> current;
    try {
      current = storedValue(store_, std::string(kKeyCurrentStaffPrefix) + *optica);
    } catch (const storage::ClientStoreError&) {
      // The current member is a convenience; without it the service decides alone.
    }
    if (current) headers.emplace_back("X-Actor-Id", *current);
  }
  if (present(ctx.elevationToken)) headers.emplace_back("X-Elevation-Token", *ctx.elevationToken);
  if (withBody) headers.emplace_back("Content-Type", "application/json");
  if (write && present(ctx.idempotencyKey))
    headers.emplace_back("Idempotency-Key", *ctx.idempotencyKey);
  return headers;
}

void RemoteClient::clearOfflineCache() const {
  for (const auto& key : store_.keysWithPrefix(kKeyCachePrefix)) store_.remove(key);
}

std::optional<Json> RemoteClient::fromCache(const std::string& cacheKey) const {
  try {
    auto text = store_.get(std::string(kKeyCachePrefix) + cacheKey);
    if (!text) return std::nullopt;
    Json cached = domain::parseJsonText(*text);
    if (cached.is_discarded()) return std::nullopt;
    return cached;
  } catch (const storage::ClientStoreError&) {
    return std::nullopt;
  }
}

std::optional<Json> RemoteClient::sendRequest(std::string_view method, const std::string& path,
                                              const std::optional<Json>& body,
                                              const std::optional<std::string>& cacheKey,
                                              const CallContext& ctx) const {
  elevationRefreshedOnThisThread = false;
  const bool isGet = method == "GET";
  HttpRequest request;
  request.method = std::string(method);
  request.url = baseUrl_ + path;
  request.headers = headersFor(ctx, body.has_value(), !isGet);
  if (body) request.body = body->dump();

  HttpResponse response;
  try {
    response = http_.send(request);
  } catch (const TransportError&) {
    if (isGet && cacheKey) {
      if (auto cached = fromCache(*cacheKey)) {
        setOffline(true);
        return cached;
      }
    }
    throw;
  }

  if (response.status == 204) {
    setOffline(false);
    return std::nullopt;
  }
  Json parsed = readBody(response.body);
  if (response.status < 200 || response.status > 299)
    throw domain::ApiError(response.status, errorMessage(parsed, response));

  setOffline(false);
  if (present(ctx.elevationToken)) elevationRefreshedOnThisThread = true;
  Json payload = parsed;
  if (parsed.is_object() && parsed.contains("data")) payload = parsed["data"];

  if (isGet) {
    if (cacheKey) {
      try {
        store_.set(std::string(kKeyCachePrefix) + *cacheKey, payload.dump());
      } catch (const storage::ClientStoreError&) {
        // A lost cache entry only means no offline copy of this read.
      }
    }
  } else {
    // Every write answered with a body may have changed any list: no cached copy of
    // the old state may be shown offline. The write itself succeeded, so a store
    // failure here is reported in the log, not to the caller.
    try {
      clearOfflineCache();
    } catch (const storage::ClientStoreError& e) {
      std::cerr << "zelmora: no se pudo vaciar la copia sin conexión: " << e.what() << '\n';
    }
  }
  return payload;
}

}  // namespace zelmora::api::remote
