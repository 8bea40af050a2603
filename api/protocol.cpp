#include "api/protocol.h"

#include <iostream>

#include "domain/errors.h"
#include "domain/json_text.h"
#include "storage/database.h"

namespace zelmora::api {
namespace {

domain::ApiError badRequest(const std::string& message) {
  return domain::ApiError(400, message);
}

bool isBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

std::optional<std::string> ctxMember(const Json& ctx, const char* key) {
  auto it = ctx.find(key);
  if (it == ctx.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw badRequest(std::string("Solicitud inválida: \"") + key + "\" debe ser texto");
  return it->get<std::string>();
}

// The key becomes a header line of the multi-shop request: nothing that could end the
// line or add another header may pass.
bool isIdempotencyKey(std::string_view key) {
  if (key.empty() || key.size() > 100) return false;
  for (char c : key) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == ':' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Invalid UTF-8 in a stored text must not turn a good answer into a failure.
std::string dumpAnswer(const Json& answer) {
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json withFlags(Json answer, const AnswerFlags& flags) {
  answer["offline"] = flags.offline;
  answer["elevationRefreshed"] = flags.elevationRefreshed;
  return answer;
}

void logFailure(std::string_view name, std::string_view what) {
  std::cerr << "zelmora: " << name << " falló: " << what << '\n';
}

}  // namespace

Request parseRequest(std::string_view body) {
  Request request;
  if (isBlank(body)) return request;
  // Nesting is measured before anything is built: a deep enough body would exhaust the
  // stack of the database worker inside the JSON library.
  if (domain::jsonDepth(body) > domain::kMaxJsonDepth)
    throw badRequest(kSolicitudDemasiadoAnidada);
  Json parsed = domain::parseJsonText(body);
  if (parsed.is_discarded()) throw badRequest("Solicitud inválida: el cuerpo no es JSON");
  if (!parsed.is_object()) throw badRequest("Solicitud inválida: el cuerpo debe ser un objeto");
  if (auto it = parsed.find("args"); it != parsed.end() && !it->is_null()) {
    if (!it->is_array()) throw badRequest("Solicitud inválida: \"args\" debe ser una lista");
    request.args = std::move(*it);
  }
  if (auto it = parsed.find("ctx"); it != parsed.end() && !it->is_null()) {
    if (!it->is_object()) throw badRequest("Solicitud inválida: \"ctx\" debe ser un objeto");
    request.ctx.actorId = ctxMember(*it, "actorId");
    request.ctx.actorPin = ctxMember(*it, "actorPin");
    request.ctx.elevationToken = ctxMember(*it, "elevationToken");
    request.ctx.idempotencyKey = ctxMember(*it, "idempotencyKey");
    if (request.ctx.idempotencyKey && !isIdempotencyKey(*request.ctx.idempotencyKey))
      throw badRequest("Solicitud inválida: \"idempotencyKey\" no es una clave válida");
  }
  return request;
}

std::string dataAnswer(const Json& data, const AnswerFlags& flags) {
  return dataAnswerText(dumpAnswer(data), flags);
}

std::string dataAnswerText(std::string_view dataText, const AnswerFlags& flags) {
  // The envelope's keys in the order the JSON form gives them.
  std::string out;
  out.reserve(dataText.size() + 48);
  out += "{\"data\":";
  out += dataText;
  out += flags.offline ? ",\"offline\":true" : ",\"offline\":false";
  out += flags.elevationRefreshed ? ",\"elevationRefreshed\":true}" : ",\"elevationRefreshed\":false}";
  return out;
}

std::string errorAnswer(std::string_view kind, std::optional<int> status,
                        std::string_view message, const AnswerFlags& flags) {
  Json error = Json::object();
  error["kind"] = kind;
  if (status) error["status"] = *status;
  error["message"] = message;
  Json answer = Json::object();
  answer["error"] = std::move(error);
  return dumpAnswer(withFlags(std::move(answer), flags));
}

std::string answerOf(std::string_view name, const std::function<Json()>& body,
                     const std::function<AnswerFlags()>& flags) {
  return answerTextOf(name, [&body] { return dumpAnswer(body()); }, flags);
}

std::string answerTextOf(std::string_view name, const std::function<std::string()>& body,
                         const std::function<AnswerFlags()>& flags) {
  // Each branch computes the error fields; the answer is written once, after the
  // flags are read, so a failing call still reports the current offline state.
  std::string kind;
  std::optional<int> status;
  std::string message;
  try {
    const std::string data = body();
    return dataAnswerText(data, flags());
  } catch (const domain::InvalidFieldError& e) {
    kind = "InvalidFieldError";
    message = e.what();
  } catch (const domain::ApiError& e) {
    kind = "ApiError";
    status = e.status();
    message = e.what();
  } catch (const domain::ServiceError& e) {
    kind = "ServiceError";
    message = e.what();
  } catch (const domain::ForbiddenError& e) {
    // The permission check converts these; one that slips through is still a refusal.
    kind = "ApiError";
    status = 403;
    message = e.what();
  } catch (const storage::DatabaseError& e) {
    logFailure(name, e.what());
    kind = "ServiceError";
    message = kErrorBaseDeDatos;
  } catch (const std::exception& e) {
    logFailure(name, e.what());
    kind = "ServiceError";
    message = kErrorInesperado;
  } catch (...) {
    logFailure(name, "excepción desconocida");
    kind = "ServiceError";
    message = kErrorInesperado;
  }
  AnswerFlags current;
  try {
    current = flags();
  } catch (...) {
    // The flags are best effort; the error answer must still go out.
  }
  return errorAnswer(kind, status, message, current);
}

}  // namespace zelmora::api
