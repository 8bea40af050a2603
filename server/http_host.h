// `zelmora serve`: the page and the operation protocol over HTTP on 127.0.0.1.
//
// Owns: one listening socket on 127.0.0.1 (never another interface) and a pool of worker
//   threads started on demand (up to `workerThreads`), each serving one connection at a time.
// Needs: a Dispatcher and an AssetTable that outlive it.
// Guarantees, for every request:
//   - Exactly one Host header, naming the loopback address and this port, and at most one
//     Origin, this server's own: otherwise 403 before anything else is read. No CORS headers.
//   - POST /ipc/<name> needs `Authorization: Bearer <token>` (else 401); the body goes to
//     Dispatcher::handle and its answer comes back as HTTP 200 JSON. Bodies above
//     `maxBodyBytes` get 413 with a readable answer, without being buffered.
//   - GET serves the embedded page: gzip bytes as stored when the client accepts gzip,
//     the plain bytes otherwise; page routes fall back to index.html; other misses 404.
//   - Transport refusals use the operation error envelope (transport_errors.h).
//   - Slow or vanished clients only cost their own connection: a request must arrive
//     whole within `requestTimeout`, reads and writes time out, an idle keep-alive
//     connection gives its worker back when others wait (server/bounded_server.h), and
//     SIGPIPE is ignored process-wide once `run` starts.
// Lifecycle: constructed -> bind() (port known, connections queue) -> run() (blocks,
//   serving) -> stop() from any thread -> run() returns. Destroy only after run returned.
// Thread-safety: stop() and port()/url() may be called from any thread; the rest from one.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "api/dispatcher.h"
#include "transport/asset_table.h"

namespace zelmora::server {

struct HttpHostOptions {
  std::string token;                               // REQUIRES: isValidAccessToken(token)
  int port = 0;                                    // 0: the system picks a free port
  std::size_t maxBodyBytes = std::size_t{8} << 20;  // 8 MiB
  std::size_t workerThreads = 64;                  // connections served at once
  std::chrono::seconds ioTimeout{5};               // per read / per write on a connection
  std::chrono::seconds keepAliveTimeout{5};        // idle wait between two requests
  std::chrono::seconds requestTimeout{10};         // a whole request, headers and body
  std::size_t maxRequestsPerConnection = 100;
};

class HttpHost {
 public:
  HttpHost(api::Dispatcher& dispatcher, const transport::AssetTable& assets, HttpHostOptions options);
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  // Binds 127.0.0.1:<port>. Returns the bound port; throws std::runtime_error when the
  // port cannot be bound (in use, not allowed).
  int bind();
  // Serves until stop(). REQUIRES: bind() succeeded.
  void run();
  void stop();

  int port() const;
  // http://127.0.0.1:<port>/?token=<token>
  std::string url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmora::server
