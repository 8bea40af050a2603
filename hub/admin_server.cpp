// Health and metrics on a listener of their own.
#include "hub/admin_server.h"

#include <httplib.h>

#include <stdexcept>

#include "transport/transport_errors.h"

namespace zelmora::hub {
namespace {

// Serves health and metrics from an HTTP server with its own small thread pool, separate from the
// main request path. start binds, then listens on a background thread; stop ends the listener and
// joins that thread, and the destructor calls it. Health checks use a private database connection
// guarded by a mutex, while the shared pool is only asked for its usage numbers. The metrics and
// pool objects are held by reference, so they must outlive the server.
constexpr const char* kTextUnavailable = "El servicio no puede usar su base de datos en este momento. Intenta de nuevo.";
constexpr const char* kTextMetricsRefused = "Las métricas solo se sirven con su clave o desde este equipo.";

// A dual-stack socket reports an IPv4 peer in mapped form, hence the ::ffff: case beside the 127.
// prefix.
bool loopback(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address.rfind("127.", 0) == 0 || address == "::ffff:127.0.0.1";
}

std::string errorBody(const std::string& text) { return storage::Json{{"error", text}}.dump(); }

}  // namespace

AdminServer::AdminServer(AdminOptions options, const Metrics& metrics, DatabasePool& pool)
    : options_(std::move(options)), metrics_(metrics), pool_(pool), server_(std::make_unique<httplib::Server>()) {
  // The server takes ownership of the queue. With just two workers, the five-second timeouts below
  // keep a stalled client from holding one for long.
  server_->new_task_queue = [] { return new httplib::ThreadPool(2); };
  server_->set_read_timeout(5, 0);
  server_->set_write_timeout(5, 0);
  server_->Get("/health", [this](const httplib::Request&, httplib::Response& res) {
    if (!databaseAnswers()) {
      res.status = 503;
      res.set_content(errorBody(kTextUnavailable), "application/json");
      return;
    }
    const storage::Json payload{{"status", "ok"}, {"pool", {{"in_use", pool_.inUse()}, {"size", pool_.size()}}}};
    res.set_content(storage::Json{{"data", payload}}.dump(), "application/json");
  });
  server_->Get("/metrics", [this](const httplib::Request& req, httplib::Response& res) {
    // Once a token is configured, the peer address no longer counts: a loopback caller must send
    // the header too.
    const bool allowed = options_.metricsToken.empty()
                             ? loopback(req.remote_addr)
                             : req.get_header_value("Authorization") == "Bearer " + options_.metricsToken;
    if (!allowed) {
      res.status = 403;
      res.set_content(errorBody(kTextMetricsRefused), "application/json");
      return;
    }
    res.set_content(metrics_.render(pool_.inUse(), pool_.size()), "text/plain; version=0.0.4");
  });
  // The library's own answers (an unknown path, a malformed request) in the same envelope.
  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Handlers above that set an error status also set a body; the empty check keeps their text
    // from being replaced.
    if (res.body.empty()) res.set_content(errorBody(transport::libraryAnswerMessage(res.status, 0)), "application/json");
  });
}

AdminServer::~AdminServer() { stop(); }

void AdminServer::start() {
  // Port 0 yields whichever port the system chose, readable through port(); a failed bind leaves a
  // negative value, which the check below turns into an exception.
  port_ = options_.port == 0 ? server_->bind_to_any_port(options_.host)
                             : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port_ <= 0) {
    throw std::runtime_error("No se pudo escuchar en " + options_.host + ":" + std::to_string(options_.port));
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

void AdminServer::stop() {
  // Makes stop harmless before start and on a second call, such as an explicit stop followed by
  // the destructor.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

bool AdminServer::databaseAnswers() {
  // Two workers can serve /health at once, but they share one connection, so the checks run one
  // after another.
  std::lock_guard lock(dbMutex_);
  try {
    if (!db_ || !db_->healthy()) db_ = storage::PostgresDatabase::open(options_.databaseUrl);
    db_->select("SELECT 1 AS ok");
    return true;
  } catch (const std::exception&) {
    // Dropping the connection makes the next check open a new one, so health recovers by itself
    // when the database returns.
    db_.reset();
    return false;
  }
}

}  // namespace zelmora::hub
