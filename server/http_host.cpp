// Lifecycle of HttpHost:
//   Created  - options checked, routes installed; no socket yet.
//   Bound    - bind() opened 127.0.0.1:<port>; the kernel already queues connections.
//   Serving  - run() accepts and hands each connection to the worker pool.
//   Stopped  - stop() closed the listening socket; run() returns once the pool drained.
// stop() may arrive before run() has started serving: it is remembered, and run() then
// returns at once instead of serving forever.
#include "server/http_host.h"

#ifndef _WIN32
#include <sys/socket.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cassert>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "server/access_guard.h"
#include "server/random_token.h"
#include "transport/bounded_server.h"
#include "transport/request_body.h"
#include "transport/transport_errors.h"

namespace zelmora::server {

using namespace transport;

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
// The listen backlog cpp-httplib uses (5) drops bursts of new connections; many callers
// at once are normal for the page (several queries on one screen), so widen it.
constexpr int kListenBacklog = 128;

void refuse(httplib::Response& res, int status, std::string_view message) {
  res.status = status;
  res.set_content(transportErrorJson(status, message), kJsonType);
  // The request body (if any) was not read, so the connection cannot carry another request.
  res.set_header("Connection", "close");
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// True when Accept-Encoding lists gzip (or *) without q=0.
bool acceptsGzip(std::string_view header) {
  std::size_t pos = 0;
  while (pos <= header.size()) {
    auto end = header.find(',', pos);
    if (end == std::string_view::npos) end = header.size();
    std::string_view item = header.substr(pos, end - pos);
    pos = end + 1;
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const auto semi = item.find(';');
    std::string_view name = item.substr(0, semi);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name != "gzip" && name != "*") continue;
    if (semi != std::string_view::npos) {
      std::string_view params = item.substr(semi + 1);
      const auto q = params.find("q=");
      if (q != std::string_view::npos) {
        std::string_view value = params.substr(q + 2);
        // q=0, q=0.0, q=0.000 all mean "not acceptable".
        bool zero = !value.empty() && value.front() == '0';
        for (std::size_t i = 1; zero && i < value.size() && value[i] != ' ' && value[i] != ';';
             ++i) {
          zero = value[i] == '.' || value[i] == '0';
        }
        if (zero) continue;
      }
    }
    return true;
  }
  return false;
}

}  // namespace

struct HttpHost::Impl {
  Impl(api::Dispatcher& d, const AssetTable& a, HttpHostOptions o)
      : dispatcher(d), assets(a), options(std::move(o)), http(limitsOf(options), options.workerThreads) {}

  static ConnectionLimits limitsOf(const HttpHostOptions& o) {
    ConnectionLimits limits;
    limits.requestTimeout = o.requestTimeout;
    limits.ioTimeout = o.ioTimeout;
    limits.keepAliveTimeout = o.keepAliveTimeout;
    limits.maxRequestsPerConnection = o.maxRequestsPerConnection;
    return limits;
  }

  api::Dispatcher& dispatcher;
  const AssetTable& assets;
  HttpHostOptions options;
  BoundedServer http;
  std::atomic<int> port{-1};
  socket_t listenSocket = INVALID_SOCKET;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> runEntered{false};
  std::atomic<bool> runReturned{false};

  void install();
  BodyRule bodyRule() const { return BodyRule{options.maxBodyBytes, 4}; }
  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res);
  void serveFile(const httplib::Request& req, httplib::Response& res);
  void serveCall(const std::string& name, const std::string& body, httplib::Response& res);
};

void HttpHost::Impl::install() {
  const auto timeout = static_cast<time_t>(options.ioTimeout.count());
  http.set_read_timeout(timeout, 0);
  http.set_write_timeout(timeout, 0);
  http.set_keep_alive_timeout(static_cast<time_t>(options.keepAliveTimeout.count()));
  http.set_keep_alive_max_count(options.maxRequestsPerConnection);
  http.set_payload_max_length(options.maxBodyBytes);
  http.set_tcp_nodelay(true);
  http.set_socket_options([this](socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    // Windows' SO_REUSEADDR would let another program bind the same port and take the
    // page's calls (and its token); exclusive use is the safe form there.
    ::setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    listenSocket = sock;
  });
  http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                            {"Referrer-Policy", "no-referrer"},
                            {"X-Frame-Options", "DENY"}});

  http.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return guard(req, res); });
  // The body is read through a content reader so the size limit also holds for chunked
  // bodies, which the library itself would buffer without bound.
  http.Post(R"(/ipc/([^/]+))", [this](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
    BodyRead read = readBodyWithin(reader, bodyRule());
    // The library refuses a declared length past its own limit by ending the read; the
    // reader then reports an incomplete body, but the cause is the size, not the client.
    if (res.status == 413) read.refusal = BodyRefusal{413, bodyTooLargeMessage(options.maxBodyBytes)};
    if (read.refusal) {
      refuse(res, read.refusal->status, read.refusal->message);
    } else {
      serveCall(req.matches[1].str(), read.body, res);
    }
  });
  http.Get(R"(/.*)",
           [this](const httplib::Request& req, httplib::Response& res) { serveFile(req, res); });

  // Everything the library answers by itself (413, 404, 400...) gets the same envelope.
  http.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const std::string message = libraryAnswerMessage(res.status, options.maxBodyBytes);
    res.set_content(transportErrorJson(res.status, message), kJsonType);
    return httplib::Server::HandlerResponse::Handled;
  }));
  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(transportErrorJson(500, kInternalErrorMessage), kJsonType);
      });
}

httplib::Server::HandlerResponse HttpHost::Impl::guard(const httplib::Request& req,
                                                       httplib::Response& res) {
  using R = httplib::Server::HandlerResponse;
  const int boundPort = port.load();
  // A second Host (or Origin) header could name another site than the one checked: a
  // request that carries more than one is not taken apart, it is refused.
  if (req.get_header_value_count("Host") != 1 ||
      !isAllowedHost(req.get_header_value("Host"), boundPort)) {
    refuse(res, 403, kHostRefusedMessage);
    return R::Handled;
  }
  if (req.get_header_value_count("Origin") > 1 ||
      !isAllowedOrigin(req.get_header_value("Origin"), req.has_header("Origin"), boundPort)) {
    refuse(res, 403, kOriginRefusedMessage);
    return R::Handled;
  }
  if (startsWith(req.path, "/ipc/")) {
    if (req.method != "POST") {
      refuse(res, 405, kMethodNotAllowedMessage);
      res.set_header("Allow", "POST");
      return R::Handled;
    }
    if (!bearerMatches(req.get_header_value("Authorization"), options.token)) {
      refuse(res, 401, kUnauthorizedMessage);
      res.set_header("WWW-Authenticate", "Bearer");
      return R::Handled;
    }
    // The body rule's header checks (transport/request_body.h): a body declared far
    // beyond the limit, or compressed, is refused before a byte of it is read.
    if (auto refusal = refuseBeforeBody(req, bodyRule())) {
      refuse(res, refusal->status, refusal->message);
      return R::Handled;
    }
  } else if (req.method != "GET" && req.method != "HEAD") {
    refuse(res, 405, kMethodNotAllowedMessage);
    res.set_header("Allow", "GET, HEAD");
    return R::Handled;
  }
  return R::Unhandled;
}

void HttpHost::Impl::serveCall(const std::string& name, const std::string& body,
                               httplib::Response& res) {
  std::string answer;
  try {
    answer = dispatcher.handle(name, body);
  } catch (...) {
    // The dispatcher promises never to throw; if it does anyway, the caller still gets an
    // answer and the server keeps running.
    res.status = 500;
    res.set_content(transportErrorJson(500, kInternalErrorMessage), kJsonType);
    return;
  }
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::move(answer), kJsonType);
}

void HttpHost::Impl::serveFile(const httplib::Request& req, httplib::Response& res) {
  const EmbeddedFile* file = assets.resolve(req.path);
  if (file == nullptr) {
    res.status = 404;
    res.set_content(transportErrorJson(404, kNotFoundMessage), kJsonType);
    return;
  }
  res.status = 200;
  res.set_header("Cache-Control", AssetTable::isImmutable(file->path)
                                      ? "public, max-age=31536000, immutable"
                                      : "no-cache");
  res.set_header("Vary", "Accept-Encoding");
  const std::string mime(file->mimeType);
  // Content providers (not set_content) keep the library from compressing on its own: it
  // would gzip the stored gzip bytes a second time, and it ignores "gzip;q=0".
  if (acceptsGzip(req.get_header_value("Accept-Encoding"))) {
    res.set_header("Content-Encoding", "gzip");
    const std::string_view gz = file->gzipBytes();
    res.set_content_provider(
        gz.size(), mime, [gz](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(gz.data() + offset, length);
        });
  } else {
    auto plain = std::make_shared<const std::string>(file->bytes());
    res.set_content_provider(
        plain->size(), mime,
        [plain](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(plain->data() + offset, length);
        });
  }
}

HttpHost::HttpHost(api::Dispatcher& dispatcher, const AssetTable& assets, HttpHostOptions options)
    : impl_(std::make_unique<Impl>(dispatcher, assets, std::move(options))) {
  assert(isValidAccessToken(impl_->options.token));
  if (!isValidAccessToken(impl_->options.token)) {
    throw std::invalid_argument("token de acceso no válido");
  }
  impl_->install();
}

HttpHost::~HttpHost() { stop(); }

int HttpHost::bind() {
  int bound = -1;
  if (impl_->options.port == 0) {
    bound = impl_->http.bind_to_any_port("127.0.0.1");
  } else if (impl_->http.bind_to_port("127.0.0.1", impl_->options.port)) {
    bound = impl_->options.port;
  }
  if (bound <= 0) {
    throw std::runtime_error("no se pudo abrir el puerto " + std::to_string(impl_->options.port) +
                             " en 127.0.0.1");
  }
  // Linux (and Winsock) let a second listen() on a listening socket change its backlog.
  if (impl_->listenSocket != INVALID_SOCKET) ::listen(impl_->listenSocket, kListenBacklog);
  impl_->port = bound;
  return bound;
}

void HttpHost::run() {
  assert(impl_->port > 0);
  // A client that hangs up mid-answer makes send() raise SIGPIPE, whose default action
  // ends the process; the library reports the failed write instead when it is ignored.
#ifdef SIGPIPE  // Winsock has no such signal
  std::signal(SIGPIPE, SIG_IGN);
#endif
  impl_->runEntered = true;
  if (!impl_->stopRequested) impl_->http.listen_after_bind();
  impl_->runReturned = true;
}

void HttpHost::stop() {
  impl_->stopRequested = true;
  if (!impl_->runEntered) return;
  // run() may be between its check and the start of the accept loop; the library ignores
  // stop() until it is running, so wait for one or the other.
  while (!impl_->http.is_running() && !impl_->runReturned) std::this_thread::yield();
  impl_->http.stop();
}

int HttpHost::port() const { return impl_->port; }

std::string HttpHost::url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port.load()) +
         "/?token=" + impl_->options.token;
}

}  // namespace zelmora::server
