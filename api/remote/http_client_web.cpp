// The in-page HTTP exchange: the browser's own HTTP, a synchronous XMLHttpRequest.
//
// The core's calls are synchronous, so the module runs in a Web Worker (where a
// synchronous request is allowed and may carry a time-out); on the page's own thread
// the request would freeze the screen and could not be bounded. Differences from the
// native client, all the browser's doing:
//   - certificate and host-name checks are the browser's; the address check is the same
//     rule, on the browser's own reading of the URL (the one it then connects to);
//   - one time-out bounds the whole exchange (the connect time-out has no separate knob);
//   - a redirect is followed by the browser and cannot be turned off: an answer that
//     came from another address is refused as unreadable, as the native client would
//     not have read it either;
//   - a service that does not allow the page's origin (CORS) fails like an unreachable
//     one: the browser does not tell the two apart.
// Outside a browser (node, the module's tests) there is no XMLHttpRequest: every
// request fails as unreachable.
#include <emscripten.h>

#include <cstdlib>

#include "api/remote/http_client.h"
#include "storage/database.h"

// 0 when the URL is acceptable, 1 insecure, 2 invalid.
EM_JS(int, zelmora_js_check_url, (const char* urlPtr), {
  let url;
  try {
    url = new URL(UTF8ToString(urlPtr));
  } catch (e) {
    return 2;
  }
  if (url.protocol === 'https:') return 0;
  if (url.protocol !== 'http:') return 2;
  const host = url.hostname.toLowerCase();
  // The browser writes an IPv4 address as four decimal parts. (No backslashes or
  // destructuring in this body: em++ 3.1.6 mangles both inside EM_JS.)
  const parts = host.split('.');
  const v4Loopback = parts.length === 4 && parts[0] === '127' && parts.every((p) => /^[0-9]+$/.test(p));
  if (host === 'localhost' || host === '[::1]' || v4Loopback) return 0;
  return 1;
});

// The exchange, as a malloc'd JSON text: {"status", "statusText", "body"} or {"fail":
// "timeout" | "network" | "redirect" | "large"}.
EM_JS(char*, zelmora_js_http, (const char* requestPtr, int timeoutMs, int maxBytes), {
  const toHeap = (text) => {
    const size = lengthBytesUTF8(text) + 1;
    const ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
  };
  const request = JSON.parse(UTF8ToString(requestPtr));
  if (typeof XMLHttpRequest === 'undefined') return toHeap(JSON.stringify({ fail: 'network' }));
  const xhr = new XMLHttpRequest();
  try {
    xhr.open(request.method, request.url, false);
    xhr.timeout = timeoutMs;
    for (const header of request.headers) xhr.setRequestHeader(header[0], header[1]);
    xhr.send(request.body === null ? null : request.body);
  } catch (e) {
    const name = e && e.name ? e.name : '';
    return toHeap(JSON.stringify({ fail: name === 'TimeoutError' ? 'timeout' : 'network' }));
  }
  if (xhr.status === 0) return toHeap(JSON.stringify({ fail: 'network' }));
  if (xhr.responseURL && xhr.responseURL !== new URL(request.url).href) {
    return toHeap(JSON.stringify({ fail: 'redirect' }));
  }
  const body = xhr.responseText;
  if (body.length > maxBytes) return toHeap(JSON.stringify({ fail: 'large' }));
  return toHeap(JSON.stringify({ status: xhr.status, statusText: xhr.statusText, body }));
});

namespace zelmora::api::remote {
namespace {

// No answer of the service comes near this (the same bound as the native client).
constexpr int kMaxBodyBytes = 64 * 1024 * 1024;

}  // namespace

void checkServiceUrl(const std::string& url) {
  const int verdict = zelmora_js_check_url(url.c_str());
  if (verdict == 1) throw domain::ServiceError(kDireccionNoSegura);
  if (verdict != 0) throw domain::ServiceError(kDireccionInvalida);
}

HttpResponse HttpClient::send(const HttpRequest& request) const {
  checkServiceUrl(request.url);
  storage::Json outgoing = {{"method", request.method}, {"url", request.url}};
  outgoing["headers"] = storage::Json::array();
  for (const auto& [name, value] : request.headers) outgoing["headers"].push_back(storage::Json::array({name, value}));
  outgoing["body"] = request.body ? storage::Json(*request.body) : storage::Json(nullptr);

  char* raw = zelmora_js_http(outgoing.dump().c_str(), static_cast<int>(timeouts_.total.count()),
                              kMaxBodyBytes);
  if (raw == nullptr) throw TransportError(kServicioInalcanzable);
  const std::string text(raw);
  std::free(raw);
  const auto answer = storage::Json::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) throw TransportError(kServicioIlegible);
  if (answer.contains("fail")) {
    const std::string fail = answer["fail"].get<std::string>();
    if (fail == "timeout") throw TransportError(kServicioSinRespuesta);
    if (fail == "network") throw TransportError(kServicioInalcanzable);
    throw TransportError(kServicioIlegible);
  }
  HttpResponse response;
  response.status = answer["status"].get<int>();
  response.statusText = answer["statusText"].get<std::string>();
  if (response.statusText.empty()) response.statusText = standardStatusText(response.status);
  response.body = answer["body"].get<std::string>();
  return response;
}

}  // namespace zelmora::api::remote
