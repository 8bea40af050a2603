// The native HTTP exchange: libcurl. Each `send` is one easy handle: set up, perform,
// read status and body, clean up. libcurl's global state is set up once per process,
// before the first handle. (The in-page build has http_client_web.cpp instead.)
#include "api/remote/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace zelmora::api::remote {
namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isLoopbackHost(std::string host) {
  host = lower(host);
  if (host == "localhost") return true;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

UrlParts parseUrl(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    throw domain::ServiceError(kDireccionInvalida);
  auto part = [&](CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK || text == nullptr)
      throw domain::ServiceError(kDireccionInvalida);
    std::string value(text);
    curl_free(text);
    return value;
  };
  return UrlParts{lower(part(CURLUPART_SCHEME)), part(CURLUPART_HOST)};
}

struct Collected {
  std::string body;
  std::string statusLine;  // the last "HTTP/..." line (after redirects or 100 Continue)
  bool tooLarge = false;
};

// No answer of the service comes near this; a stream without end must not fill memory.
constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* collected = static_cast<Collected*>(user);
  if (collected->body.size() + size * count > kMaxBodyBytes) {
    collected->tooLarge = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  collected->body.append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) static_cast<Collected*>(user)->statusLine = line;
  return size * count;
}

// "HTTP/1.1 404 Not Found\r\n" -> "Not Found"; HTTP/2 carries no phrase.
std::string reasonPhrase(const std::string& statusLine) {
  auto first = statusLine.find(' ');
  if (first == std::string::npos) return "";
  auto second = statusLine.find(' ', first + 1);
  if (second == std::string::npos) return "";
  std::string phrase = statusLine.substr(second + 1);
  while (!phrase.empty() &&
         (phrase.back() == '\r' || phrase.back() == '\n' || phrase.back() == ' '))
    phrase.pop_back();
  return phrase;
}

}  // namespace

void checkServiceUrl(const std::string& url) {
  UrlParts parts = parseUrl(url);
  if (parts.scheme == "https") return;
  if (parts.scheme == "http" && isLoopbackHost(parts.host)) return;
  if (parts.scheme == "http") throw domain::ServiceError(kDireccionNoSegura);
  throw domain::ServiceError(kDireccionInvalida);
}

HttpResponse HttpClient::send(const HttpRequest& request) const {
  checkServiceUrl(request.url);
  initCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw TransportError(kServicioInalcanzable);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                      &curl_slist_free_all);
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next == nullptr) throw TransportError(kServicioInalcanzable);
    headers.release();
    headers.reset(next);
  }
  // "Expect:" stops libcurl from adding "Expect: 100-continue" to larger bodies and
  // waiting for it. A POST or PATCH without a body still says "Content-Length: 0"
  // (servers wait for a body otherwise), without libcurl's default form content type.
  const bool emptyWrite = !request.body && (request.method == "POST" || request.method == "PATCH");
  for (const char* line : {"Expect:", emptyWrite ? "Content-Type:" : nullptr}) {
    if (line == nullptr) continue;
    curl_slist* next = curl_slist_append(headers.get(), line);
    if (next == nullptr) throw TransportError(kServicioInalcanzable);
    headers.release();
    headers.reset(next);
  }

  Collected collected;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "GET") curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  } else if (emptyWrite) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &collected);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &collected);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connect.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.total.count()));
  // Threads: no signals for name-resolution time-outs.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Certificate checks stay on (libcurl's defaults, stated so no one flips them by
  // accident); redirects are not followed, so the token never goes to another host.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");

  CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OPERATION_TIMEDOUT) throw TransportError(kServicioSinRespuesta);
  if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
      rc == CURLE_COULDNT_RESOLVE_PROXY || rc == CURLE_SSL_CONNECT_ERROR ||
      rc == CURLE_PEER_FAILED_VERIFICATION)
    throw TransportError(kServicioInalcanzable);
  if (collected.tooLarge) throw TransportError(kServicioIlegible);
  if (rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_UNSUPPORTED_PROTOCOL ||
      rc == CURLE_BAD_CONTENT_ENCODING)
    throw TransportError(kServicioIlegible);
  if (rc != CURLE_OK) throw TransportError(kServicioCorto);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  HttpResponse response;
  response.status = static_cast<int>(status);
  response.statusText = reasonPhrase(collected.statusLine);
  if (response.statusText.empty()) response.statusText = standardStatusText(response.status);
  response.body = std::move(collected.body);
  return response;
}

}  // namespace zelmora::api::remote
