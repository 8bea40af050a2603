// The service's second listener, for the proxy, the supervisor and the monitoring:
//   GET /health   200 {"data":{"status":"ok","pool":{"in_use":n,"size":m}}} after a round
//                 trip to PostgreSQL on a connection of its own; 503 when the database
//                 cannot be used.
//   GET /metrics  the Prometheus text of hub/metrics.h. With a metrics token set it needs
//                 `Authorization: Bearer <token>`; without one it answers only to
//                 loopback peers (403 otherwise).
// Why apart: its own thread and connection, so a flood on the request workers or an
// exhausted pool (sign-ins hashing, slow clients) never delays the answer a proxy uses
// to decide whether this process is alive.
// Thread-safety: `start` and `stop` from one thread; the server answers on its own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "hub/database_pool.h"
#include "hub/metrics.h"

namespace httplib {
class Server;
}

namespace zelmora::hub {

struct AdminOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: the system picks one (tests)
  std::string databaseUrl;
  std::string metricsToken;  // empty: /metrics for loopback peers only
};

class AdminServer {
 public:
  AdminServer(AdminOptions options, const Metrics& metrics, DatabasePool& pool);
  ~AdminServer();

  // Binds and serves on its own thread. Throws when the address cannot be bound.
  void start();
  void stop();
  int port() const noexcept { return port_; }

 private:
  bool databaseAnswers();

  AdminOptions options_;
  const Metrics& metrics_;
  DatabasePool& pool_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::mutex dbMutex_;
  std::unique_ptr<storage::PostgresDatabase> db_;
  int port_ = 0;
};

}  // namespace zelmora::hub
