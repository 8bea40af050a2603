// The multi-shop service's HTTP side over cpp-httplib.
//
// One request, in order: the route is looked up; a route that needs a session reads the
// bearer token (401 without a live one); a write with Idempotency-Key claims its key
// (a known key answers the stored answer here); the óptica and branch headers are
// checked for routes on an óptica's data; the route runs; the claimed key keeps the
// answer. Each request borrows one pooled connection for all of it; a sign-in borrows
// none while it hashes, and the other routes that hash (an invitation accepted, a
// password changed) borrow theirs only inside the password gate (hub/sign_in.h).
#include "hub/hub_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "domain/errors.h"
#include "hub/account_routes.h"
#include "hub/accounts.h"
#include "hub/elevation_grants.h"
#include "hub/hub_routes.h"
#include "hub/idempotency.h"
#include "hub/input_checks.h"
#include "hub/request_log.h"
#include "hub/request_rules.h"
#include "hub/tenancy.h"
#include "storage/postgres_migrations.h"
#include "transport/bounded_server.h"
#include "transport/request_body.h"

namespace zelmora::hub {
namespace {

using storage::Json;

inline constexpr const char* kTextNotFound = "No encontrado";
inline constexpr const char* kTextUnavailable =
    "El servicio no puede usar su base de datos en este momento. Intenta de nuevo.";
inline constexpr const char* kTextInternal = "Error interno del servicio.";
inline constexpr const char* kTextBadBody = "El cuerpo de la petición no es JSON válido.";

// The first path segments of the client's operations on an óptica's data.
bool shopResource(const std::string& path) {
  static const char* prefixes[] = {"/opticas/current", "/sucursales", "/categories", "/proveedores", "/marcas",
                                   "/items", "/movements", "/alertas", "/inventario", "/clientes", "/gafas",
                                   "/historial", "/encargos", "/caja", "/staff", "/auth/pin", "/auth/elevate",
                                   "/auth/bloquear", "/audit"};
  for (const char* prefix : prefixes) {
    const std::string p(prefix);
    if (path == p || path.rfind(p + "/", 0) == 0) return true;
  }
  return false;
}

// The acting staff member and the owner's elevation, as the client sends them.
services::CallContext actorOf(const httplib::Request& req) {
  services::CallContext ctx;
  auto header = [&req](const char* name) -> std::optional<std::string> {
    if (!req.has_header(name)) return std::nullopt;
    return req.get_header_value(name);
  };
  ctx.actorId = header("X-Actor-Id");
  ctx.actorPin = header("X-Actor-Pin");
  ctx.elevationToken = header("X-Elevation-Token");
  return ctx;
}

std::string errorBody(const std::string& text) { return Json{{"error", text}}.dump(); }
std::string dataBody(const Json& payload) { return Json{{"data", payload}}.dump(); }

std::string bearer(const httplib::Request& req) {
  const std::string value = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  return value.rfind(prefix, 0) == 0 ? value.substr(prefix.size()) : std::string();
}

}  // namespace

struct HubServer::Request {
  const httplib::Request& http;
  std::string method;
  const std::string& body;  // read under the body rule (hub/request_rules.h)
  bool hashGateHeld = false;  // inside the password gate (hub/sign_in.h)
};

HubServer::HubServer(HubOptions options)
    : options_(std::move(options)), cors_(options_.allowOrigins), pool_(options_.databaseUrl, options_.poolSize),
      passwords_(options_.signIn.concurrentHashes, options_.signIn.waitingHashes),
      server_(std::make_unique<transport::BoundedServer>(connectionLimitsOf(options_.limits),
                                                         options_.limits.workerThreads)) {
  const auto io = std::chrono::duration_cast<std::chrono::seconds>(options_.limits.ioTimeout);
  server_->set_write_timeout(std::max<time_t>(1, static_cast<time_t>(io.count())), 0);
  server_->set_payload_max_length(options_.limits.maxBodyBytes);
  // Headers and body leave in separate writes; without this a keep-alive client's
  // delayed acknowledgement holds every answer ~40 ms.
  server_->set_tcp_nodelay(true);
  // The body rule's header checks run before the library reads a byte of the body.
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const auto refusal = refuseFromHeaders(req, options_.limits);
    if (!refusal) return httplib::Server::HandlerResponse::Unhandled;
    refuse(&req, &res, refusal->status, refusal->message);
    return httplib::Server::HandlerResponse::Handled;
  });
  auto bindMethod = [this](const std::string& method) {
    return [this, method](const httplib::Request& req, httplib::Response& res) { handle(method, &req, &res, req.body); };
  };
  // Writes read their body through a content reader, so the limit holds for chunked
  // bodies too (the library would buffer those without bound).
  auto bindWrite = [this](const std::string& method) {
    return [this, method](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      const transport::BodyRead read = transport::readBodyWithin(reader, bodyRuleOf(options_.limits));
      if (read.refusal) return refuse(&req, &res, read.refusal->status, read.refusal->message);
      handle(method, &req, &res, read.body);
    };
  };
  server_->Get(".*", bindMethod("GET"));
  server_->Post(".*", bindWrite("POST"));
  server_->Patch(".*", bindWrite("PATCH"));
  server_->Put(".*", bindWrite("PUT"));
  server_->Delete(".*", bindWrite("DELETE"));
  // Preflights are answered only when origins are allowed; otherwise OPTIONS stays
  // unknown to the service, as before.
  if (cors_.enabled()) {
    server_->Options(".*", [this](const httplib::Request& req, httplib::Response& res) {
      const CorsAnswer answer = cors_.preflight(req.get_header_value("Origin"));
      res.status = answer.status;
      for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    });
  }
}

HubServer::~HubServer() { stop(); }

void HubServer::bind() {
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.host);
  } else if (server_->bind_to_port(options_.host, options_.port)) {
    port_ = options_.port;
  } else {
    port_ = -1;
  }
  if (port_ <= 0) {
    throw std::runtime_error("No se pudo escuchar en " + options_.host + ":" + std::to_string(options_.port));
  }
}

void HubServer::run() {
  runEntered_ = true;
  if (!stopRequested_) server_->listen_after_bind();
  runReturned_ = true;
}

bool HubServer::running() const { return server_->is_running(); }

void HubServer::stop() {
  stopRequested_ = true;
  if (!server_ || !runEntered_) return;
  // run() may be between its check and the start of the accept loop; the library ignores
  // stop() until it is running, so wait for one or the other.
  while (!server_->is_running() && !runReturned_) std::this_thread::yield();
  server_->stop();
}

void HubServer::refuse(const void* rawReq, void* rawRes, int status, const std::string& message) {
  const auto& req = *static_cast<const httplib::Request*>(rawReq);
  auto& res = *static_cast<httplib::Response*>(rawRes);
  res.status = status;
  res.set_content(errorBody(message), "application/json");
  // The body was not read (or not all of it): the connection cannot carry another request.
  res.set_header("Connection", "close");
  for (const auto& [name, value] : cors_.answerHeaders(req.get_header_value("Origin"))) res.set_header(name, value);
  // Counted and logged like any other answer (no account or óptica was checked yet).
  beginRequestNotes();
  metrics_.record(req.method, req.path, status, 0.0);
  logRequest(options_.log, req.method, req.path, status, 0.0);
}

void HubServer::handle(const std::string& method, const void* rawReq, void* rawRes, const std::string& body) {
  const auto& req = *static_cast<const httplib::Request*>(rawReq);
  auto& res = *static_cast<httplib::Response*>(rawRes);
  const auto started = std::chrono::steady_clock::now();
  beginRequestNotes();
  Answer answer;
  try {
    answer = route(Request{req, method, body});
  } catch (const HubError& e) {
    answer = {e.status(), errorBody(e.what())};
  } catch (const storage::DatabaseError& e) {
    if (const auto status = statusOfDatabaseRefusal(e)) {
      answer = {*status, errorBody(kTextBadValue)};
    } else {
      logLine(options_.log, std::string("database: ") + e.what());
      answer = {503, errorBody(kTextUnavailable)};
    }
  } catch (const std::exception& e) {
    logLine(options_.log, std::string("internal: ") + e.what());
    answer = {500, errorBody(kTextInternal)};
  }
  res.status = answer.status;
  if (answer.status != 204) res.set_content(answer.body, "application/json");
  for (const auto& [name, value] : cors_.answerHeaders(req.get_header_value("Origin"))) res.set_header(name, value);
  const double ms =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count() / 1000.0;
  metrics_.record(method, req.path, answer.status, ms);
  logRequest(options_.log, method, req.path, answer.status, ms);
}

HubServer::Answer HubServer::route(const Request& request) {
  const httplib::Request& req = request.http;
  const std::string& method = request.method;
  const std::string& path = req.path;

  if (method == "GET" && path == "/health") {
    auto db = pool_.acquire();
    db->select("SELECT 1 AS ok");
    return {200, dataBody(Json{{"status", "ok"}})};
  }

  Json body = Json::object();
  if (!request.body.empty()) {
    // Depth-checked: a deeply nested text would exhaust the worker's stack.
    body = transport::parseBodyJson(request.body);
    if (body.is_discarded()) throw HubError(400, kTextBadBody);
  }
  checkRequestTexts(req, body);

  if (method == "POST" && path == "/auth/login") {
    const std::string email = body.is_object() && body.value("email", Json()).is_string() ? body["email"].get<std::string>() : "";
    const std::string password =
        body.is_object() && body.value("password", Json()).is_string() ? body["password"].get<std::string>() : "";
    const std::string address =
        clientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"), options_.trustedProxies);
    const LoginResult result =
        signIn(pool_, passwords_, options_.signIn, email, password, address, options_.sessionSeconds);
    auto db = pool_.acquire();
    Json payload{{"token", result.token}};
    const Json opticas = listOpticas(*db, result.account);
    if (!opticas.empty()) payload["activeOpticaId"] = opticas[0]["id"];
    return {200, dataBody(payload)};
  }

  // Accepting an invitation and changing a password hash a password too: they pass the
  // same bounded gate as a sign-in, and borrow their connection only once inside it, so a
  // flood of them holds at most the gate's few connections and never starves the rest.
  const bool hashes = method == "POST" && (path == "/auth/invitacion" || path == "/auth/password");
  if (hashes && !request.hashGateHeld) {
    Answer answer;
    Request inside{request.http, request.method, request.body, true};
    if (!passwords_.run([&] { answer = route(inside); })) throw HubError(503, kTextSignInBusy);
    return answer;
  }

  const std::string opticaHeader = req.get_header_value("X-Optica-Id");
  const std::string token = bearer(req);
  const AccountRequest people{method, path, body, opticaHeader, token, options_.sessionSeconds};
  if (method == "POST" && path == "/auth/invitacion") {
    auto db = pool_.acquire();
    const auto answer = publicAccountRoute(*db, people);
    return {answer->status, dataBody(answer->payload)};
  }

  const bool known = (method == "POST" && path == "/auth/logout") || (method == "GET" && path == "/me") ||
                     (method == "POST" && path == "/opticas") || shopResource(path) ||
                     (method == "POST" && (path == "/auth/logout-all" || path == "/auth/password"));
  if (!known) return {404, errorBody(kTextNotFound)};

  auto db = pool_.acquire();
  const std::optional<Account> account = authenticate(*db, token);
  if (!account) throw HubError(401, kTextNoSession);
  noteRequestAccount(account->id);
  if (auto answer = accountRoute(*db, *account, people)) {
    return {answer->status, answer->status == 204 ? std::string() : dataBody(answer->payload)};
  }

  if (method == "POST" && path == "/auth/logout") {
    logout(*db, token);
    endGrantsOfSession(*db, token);
    return {204, ""};
  }

  if (method == "GET" && path == "/me") {
    const Json opticas = listOpticas(*db, *account);
    Json active = nullptr;
    const std::string wanted = req.get_header_value("X-Optica-Id");
    for (const auto& o : opticas) {
      if (o["id"] == wanted) active = wanted;
    }
    if (active.is_null() && !opticas.empty()) active = opticas[0]["id"];
    // What the acting member may do in the active óptica, by the shop's own rules.
    Json shop{{"needsPinSetup", false}, {"elevated", false}, {"capabilities", Json::array()}};
    if (active.is_string()) {
      enterOptica(*db, *account, active.get<std::string>());
      shop = runShopOperation(*db, active.get<std::string>(), std::nullopt, RoutedCall{"getMe", Json::array()},
                              actorOf(req), token);
    }
    return {200, dataBody(Json{{"user", {{"id", account->id}, {"email", account->email}, {"nombre", account->nombre}}},
                               {"client", {{"id", account->id}, {"nombre", account->nombre}}},
                               {"opticas", opticas},
                               {"activeOpticaId", active},
                               {"needsPinSetup", shop["needsPinSetup"]},
                               {"elevated", shop["elevated"]},
                               {"capabilities", shop["capabilities"]}})};
  }

  // Writes from here on may carry a key that makes a repeat answer the first result.
  const bool write = method != "GET";
  const std::string key = write ? req.get_header_value("Idempotency-Key") : std::string();
  auto run = [&]() -> Answer {
    try {
      if (method == "POST" && path == "/opticas") {
        checkOpticaLimit(*db, account->id, options_.maxOpticasPerAccount);
        return {201, dataBody(createOptica(*db, *account, body))};
      }
      const OpticaAccess access = enterOptica(*db, *account, req.get_header_value("X-Optica-Id"));
      noteRequestOptica(access.id);
      const std::string sucursal = req.get_header_value("X-Sucursal-Id");
      if (!sucursal.empty()) checkSucursal(*db, sucursal);
      if (method == "GET" && path == "/sucursales") return {200, dataBody(listSucursales(*db))};
      const std::optional<RoutedCall> call = routeOf(method, path, req.params, body);
      if (!call) return {404, errorBody(kTextNotFound)};
      try {
        const Json payload = runShopOperation(*db, access.id, sucursal.empty() ? std::nullopt : std::optional(sucursal),
                                              *call, actorOf(req), token);
        return {200, dataBody(payload)};
      } catch (const domain::ServiceError& e) {
        return {statusOf(e), errorBody(e.what())};
      } catch (const domain::ForbiddenError& e) {
        return {statusOf(e), errorBody(e.what())};
      }
    } catch (const HubError& e) {
      return {e.status(), errorBody(e.what())};
    }
  };
  if (key.empty()) return run();
  // The key, the write and its answer commit together (hub/idempotency.h). The óptica's
  // writer lock is that transaction's first statement (pg_advisory_xact_lock, see
  // serializeWritesOf), named once the óptica is known to be the account's (an
  // unchecked header must not queue someone else's writes).
  std::string writer;
  const bool creating = method == "POST" && path == "/opticas";
  if (!creating) {
    writer = enterOptica(*db, *account, req.get_header_value("X-Optica-Id")).id;
    db->useSchema(storage::kHubSchema);
  }
  const std::string requestText = method + ' ' + req.target + '\n' + req.get_header_value("X-Optica-Id") + '\n' +
                                  req.get_header_value("X-Sucursal-Id") + '\n' + request.body;
  db->serializeWritesOf(writer);
  struct Release {
    storage::PostgresDatabase& db;
    ~Release() { db.serializeWritesOf(""); }
  } release{*db};
  // Creating an óptica runs the migration runner, which opens transactions of its own.
  const StoredAnswer stored = runOnce(
      *db, account->id, key, requestText,
      [&] {
        const Answer answer = run();
        return StoredAnswer{answer.status, answer.body};
      },
      creating ? Scope::Apart : Scope::OneTransaction);
  return {stored.status, stored.body};
}

}  // namespace zelmora::hub
