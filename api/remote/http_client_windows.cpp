// The Windows HTTP exchange: WinHTTP, the system's own HTTP stack, so the program uses
// the system's TLS, its certificate store and the proxy the person set for Windows
// (automatic proxy, Windows 8.1 and later). (Linux: libcurl, http_client_native.cpp; the
// page: the browser's HTTP, http_client_web.cpp.)
//
// One WinHTTP session for the process (WinHTTP's handles are safe to share between
// threads); each `send` opens its own connection and request handles. The rules are the
// native client's: the address check before any byte, certificate checks on (WinHTTP's
// default, never relaxed here), no redirects followed, at most 64 MiB of body, nothing
// logged. Time-outs: the connect one as given; resolving, sending and each wait for
// answer bytes take the total one; and since WinHTTP has no time-out for the whole
// exchange, a watchdog closes the request at the total (closing a handle ends the calls
// waiting on it), so a service that never answers or drips bytes ends the call then.
// winsock2.h before windows.h: the other order pulls in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "api/remote/http_client.h"

namespace zelmora::api::remote {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) throw domain::ServiceError(kDireccionInvalida);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr, nullptr);
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isLoopbackHost(std::string host) {
  host = lower(host);
  if (host == "localhost") return true;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

struct UrlParts {
  bool https = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

// WinHTTP's own reading of the URL: the one it then connects to.
UrlParts parseUrl(const std::string& url) {
  const std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.dwHostNameLength == 0) {
    throw domain::ServiceError(kDireccionInvalida);
  }
  UrlParts out;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) {
    out.https = true;
  } else if (parts.nScheme != INTERNET_SCHEME_HTTP) {
    throw domain::ServiceError(kDireccionInvalida);
  }
  out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  out.port = parts.nPort;
  out.pathAndQuery.assign(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  out.pathAndQuery.append(parts.lpszExtraInfo ? parts.lpszExtraInfo : L"", parts.dwExtraInfoLength);
  if (out.pathAndQuery.empty()) out.pathAndQuery = L"/";
  return out;
}

struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

HINTERNET session() {
  static HINTERNET handle = [] {
    HINTERNET h = WinHttpOpen(L"Zelmora", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    // Windows before 8.1 (and Wine) may not know the automatic proxy type.
    if (h == nullptr) {
      h = WinHttpOpen(L"Zelmora", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                      WINHTTP_NO_PROXY_BYPASS, 0);
    }
    return h;
  }();
  if (handle == nullptr) throw TransportError(kServicioInalcanzable);
  return handle;
}

// The failure of a WinHTTP call as the client's errors; `answered`: the request went out.
[[noreturn]] void fail(DWORD error, bool answered) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
      throw TransportError(kServicioSinRespuesta);
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_NOT_FOUND:
      throw TransportError(kServicioIlegible);
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      throw TransportError(kServicioInalcanzable);
    default:
      throw TransportError(answered ? kServicioCorto : kServicioInalcanzable);
  }
}

// Closes `request` when `total` runs out before `finish`.
class Watchdog {
 public:
  Watchdog(HINTERNET request, std::chrono::milliseconds total)
      : thread_([this, request, total] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!changed_.wait_for(lock, total, [this] { return done_; })) {
            fired_ = true;
            WinHttpCloseHandle(request);
          }
        }) {}
  ~Watchdog() { finish(); }
  // Stops the watch; true when it had closed the request.
  bool finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// The exchange on an open request handle (headers, body, answer).
HttpResponse exchange(HINTERNET req, const HttpRequest& request, const HttpTimeouts& timeouts,
                      Clock::time_point started) {
  std::wstring headers;
  for (const auto& [name, value] : request.headers) headers += widen(name + ": " + value + "\r\n");
  if (!headers.empty() &&
      !WinHttpAddRequestHeaders(req, headers.c_str(), static_cast<DWORD>(headers.size()),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    throw TransportError(kServicioInalcanzable);
  }
  // A POST or PATCH without a body still says "Content-Length: 0" (WinHTTP sends it for
  // an empty body), without a content type.
  const std::string* body = request.body ? &*request.body : nullptr;
  if (!WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          body ? const_cast<char*>(body->data()) : WINHTTP_NO_REQUEST_DATA,
                          body ? static_cast<DWORD>(body->size()) : 0, body ? static_cast<DWORD>(body->size()) : 0,
                          0)) {
    fail(GetLastError(), false);
  }
  if (!WinHttpReceiveResponse(req, nullptr)) fail(GetLastError(), true);

  HttpResponse response;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    throw TransportError(kServicioIlegible);
  }
  response.status = static_cast<int>(status);
  wchar_t text[256];
  DWORD textSize = sizeof text;
  if (WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, text, &textSize,
                          WINHTTP_NO_HEADER_INDEX)) {
    response.statusText = narrow(text, textSize / sizeof(wchar_t));
  }
  if (response.statusText.empty()) response.statusText = standardStatusText(response.status);

  char buffer[16384];
  for (;;) {
    if (Clock::now() - started > timeouts.total) throw TransportError(kServicioSinRespuesta);
    DWORD read = 0;
    if (!WinHttpReadData(req, buffer, sizeof buffer, &read)) fail(GetLastError(), true);
    if (read == 0) break;
    if (response.body.size() + read > kMaxBodyBytes) throw TransportError(kServicioIlegible);
    response.body.append(buffer, read);
  }
  return response;
}

}  // namespace

void checkServiceUrl(const std::string& url) {
  const UrlParts parts = parseUrl(url);
  if (parts.https) return;
  if (isLoopbackHost(narrow(parts.host.data(), parts.host.size()))) return;
  throw domain::ServiceError(kDireccionNoSegura);
}

HttpResponse HttpClient::send(const HttpRequest& request) const {
  checkServiceUrl(request.url);
  const UrlParts url = parseUrl(request.url);
  const auto started = Clock::now();
  const int total = static_cast<int>(timeouts_.total.count());
  const int connect = static_cast<int>(timeouts_.connect.count());

  Handle connection(WinHttpConnect(session(), url.host.c_str(), url.port, 0));
  if (!connection) fail(GetLastError(), false);
  Handle req(WinHttpOpenRequest(connection.get(), widen(request.method).c_str(), url.pathAndQuery.c_str(),
                                nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                url.https ? WINHTTP_FLAG_SECURE : 0));
  if (!req) fail(GetLastError(), false);
  WinHttpSetTimeouts(req.get(), total, connect, total, total);
  // The wait for the whole head of the answer has a time-out of its own (90 s by
  // default on Windows, none under Wine), which the receive one above does not cover.
  DWORD headWait = static_cast<DWORD>(total);
  WinHttpSetOption(req.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headWait, sizeof headWait);
  // Redirects are not followed, so the token never goes to another host.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(req.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);

  Watchdog watchdog(req.get(), timeouts_.total);
  // The request handle is the watchdog's to close once it fired.
  auto stopWatch = [&] {
    if (watchdog.finish()) (void)req.release();
  };
  try {
    HttpResponse response = exchange(req.get(), request, timeouts_, started);
    stopWatch();
    return response;
  } catch (const TransportError&) {
    const bool fired = watchdog.finish();
    stopWatch();
    // A failure at the deadline is the deadline's, whichever of WinHTTP's own time-outs
    // and the watchdog noticed it first (they fire together when both equal the total).
    if (fired || Clock::now() - started >= timeouts_.total) throw TransportError(kServicioSinRespuesta);
    throw;
  } catch (...) {
    stopWatch();
    throw;
  }
}


}  // namespace zelmora::api::remote
