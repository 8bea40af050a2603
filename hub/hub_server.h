// The multi-shop service over HTTP: the session and shop endpoints the remote client
// speaks, on the address it is given (plain HTTP; TLS is a reverse proxy's job).
//
// Answers: a JSON record {"data": payload} on success, {"error": text} otherwise, 204
//   with no body for logout. Every request except /health and POST /auth/login needs
//   a live session (Authorization: Bearer <token>, else 401). Requests on an óptica's
//   data need X-Optica-Id of one of the account's ópticas (else 403) and, when sent,
//   X-Sucursal-Id of one of its branches (else 403).
// Its own: GET /health, POST /auth/login, POST /auth/logout, GET /me, POST /opticas,
//   GET /sucursales. Every other operation of the client's table (hub_routes.h) passes
//   the same session and tenancy checks and then runs the shop's own operation on the
//   óptica's schema (shop_operations.h); a refusal answers its status and the
//   operation's own message.
// Writes carrying Idempotency-Key answer a repeat with the first answer (idempotency.h).
// With `allowOrigins`, preflights and answers follow hub/cors.h (a page served from
// another origin, the in-page program, may then call the service).
// Bodies, slow clients and workers: hub/request_rules.h.
// People: members, invitations, password change and sign-out everywhere
//   (hub/account_routes.h).
// Logs: one whole line per request on the log stream (hub/request_log.h: time, method,
//   path without query, status, milliseconds, óptica and account ids); never headers,
//   bodies, tokens or passwords. Every request is counted in `metrics()`, served with
//   /health by hub/admin_server.h on a listener of its own.
// Thread-safety: the server runs on its own threads; `stop` may come from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "hub/cors.h"
#include "hub/database_pool.h"
#include "hub/metrics.h"
#include "hub/optica_limit.h"
#include "hub/request_rules.h"
#include "hub/sign_in.h"
#include "hub/shop_operations.h"

namespace httplib {
class Server;
}

namespace zelmora::hub {

struct HubOptions {
  std::string databaseUrl;
  std::string host = "127.0.0.1";
  int port = 0;                       // 0: the system picks one (tests)
  int sessionSeconds = 12 * 3600;     // a working day
  std::size_t poolSize = 8;
  std::ostream* log = nullptr;        // null: no request log
  // Browser origins allowed to call the service (hub/cors.h); none: no CORS headers.
  std::vector<std::string> allowOrigins;
  // Bodies, time-outs and workers (hub/request_rules.h).
  RequestLimits limits;
  // Sign-in throttle and password hashes at once (hub/sign_in.h).
  SignInLimits signIn;
  // Reverse proxies whose X-Forwarded-For names the client (exact addresses).
  std::vector<std::string> trustedProxies;
  // Ópticas one account may own (hub/optica_limit.h).
  std::size_t maxOpticasPerAccount = kDefaultMaxOpticas;
};

class HubServer {
 public:
  explicit HubServer(HubOptions options);
  ~HubServer();

  // Binds the address; the port chosen is `port()` afterwards. Throws on failure.
  void bind();
  // Serves until `stop`.
  void run();
  void stop();
  // True while `run` accepts connections (a `stop` before that would be lost).
  bool running() const;
  int port() const noexcept { return port_; }
  const Metrics& metrics() const noexcept { return metrics_; }
  DatabasePool& pool() noexcept { return pool_; }

 private:
  struct Request;
  struct Answer {
    int status = 200;
    std::string body;
  };
  void handle(const std::string& method, const void* request, void* response, const std::string& body);
  void refuse(const void* request, void* response, int status, const std::string& message);
  Answer route(const Request& request);

  HubOptions options_;
  CorsPolicy cors_;
  DatabasePool pool_;
  PasswordGate passwords_;
  Metrics metrics_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  // A stop may come before `run` has started accepting (the library would ignore it).
  std::atomic<bool> stopRequested_{false}, runEntered_{false}, runReturned_{false};
};

}  // namespace zelmora::hub
