// cpp-httplib's server with time bounds per request instead of per read, for both HTTP
// servers (`zelmora serve`, `zelmora hub serve`).
//
// The library serves a connection with a timeout on each read, so a client that sends
// one header byte every few seconds keeps a worker forever, and a keep-alive client
// keeps its worker between requests for up to a thousand of them. Here:
//   - a request (request line, headers and body) must arrive within `requestTimeout`
//     of its first byte (of the connection's start, for the first request), besides
//     the `ioTimeout` on each read; past either the library answers 400 and the
//     connection is closed;
//   - between requests a connection waits at most `keepAliveTimeout`, and gives its
//     worker back at once when other connections are queued for one (the client opens
//     a new connection for its next call, as HTTP clients do when one is closed);
//   - at most `maxRequestsPerConnection` requests share a connection;
//   - an answer carrying "Connection: close" ends the connection (its request's body may
//     be unread). The post-routing handler is this class's: do not replace it.
// Writing an answer keeps the library's own rules (a timeout per write).
// Thread-safety: as httplib::Server.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

#include "transport/connection_pool.h"

namespace zelmora::transport {

struct ConnectionLimits {
  std::chrono::milliseconds requestTimeout{10000};
  std::chrono::milliseconds ioTimeout{5000};
  std::chrono::milliseconds keepAliveTimeout{5000};
  std::size_t maxRequestsPerConnection = 100;
};

class BoundedServer : public httplib::Server {
 public:
  BoundedServer(ConnectionLimits limits, std::size_t maxThreads);

  const ConnectionPool* pool() const { return pool_; }

  // The library's listen(): the same, after widening the queue of connections not yet
  // accepted. The library listens with a queue of 5; a burst of more connections than
  // that (a dozen counters, a slow client's few) has the kernel drop the rest, whose
  // clients send again only a second later. Hides the library's function of the same
  // name (not virtual): call it on a BoundedServer.
  bool listen_after_bind();

 private:
  bool process_and_close_socket(socket_t sock) override;

  const ConnectionLimits limits_;
  ConnectionPool* pool_ = nullptr;  // owned by the library once it asks for it
};

}  // namespace zelmora::transport
