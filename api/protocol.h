// The operation protocol's envelopes: reading a request body, writing an answer, and
// the one place where exceptions of the core become error answers.
//
//   request body  {"args": [...], "ctx": {"actorId": s, "actorPin": s, "elevationToken": s,
//                                         "idempotencyKey": s}}
//                 "args" and "ctx" may be left out, every ctx member may be left out or
//                 null; an empty body means no arguments. "idempotencyKey" travels as an
//                 HTTP header to the multi-shop service, so it is refused (400) unless it
//                 is 1 to 100 of the characters A-Z a-z 0-9 - _ : .
//   answer        {"data": <result>, "offline": b, "elevationRefreshed": b}
//              or {"error": {"kind": k, "status": n, "message": m}, "offline": b,
//                  "elevationRefreshed": b}
//                 kind is "ServiceError" | "ApiError" | "InvalidFieldError"; "status" is
//                 present only for ApiError.
//
// Unexpected failures (database engine, JSON library, anything else) become a
// ServiceError with a fixed Spanish message; their details go to stderr only, so the
// page never sees paths, SQL or engine texts.
// Thread-safety: stateless functions; logging to stderr is line-buffered by the caller.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/local.h"

namespace zelmora::api {

using Json = nlohmann::ordered_json;

struct Request {
  Json args = Json::array();
  services::CallContext ctx;
};

inline constexpr const char* kSolicitudDemasiadoAnidada =
    "Solicitud inválida: demasiados niveles anidados";

// Throws domain::ApiError 400 with a Spanish message for a malformed body, or for one
// nested deeper than domain::kMaxJsonDepth.
Request parseRequest(std::string_view body);

struct AnswerFlags {
  bool offline = false;
  bool elevationRefreshed = false;
};

inline constexpr const char* kErrorInesperado = "Error inesperado. Inténtalo de nuevo";
inline constexpr const char* kErrorBaseDeDatos =
    "No se pudo completar la operación en la base de datos";

std::string dataAnswer(const Json& data, const AnswerFlags& flags);
// The same answer around a result already written as JSON text (REQUIRES: one JSON value).
std::string dataAnswerText(std::string_view dataText, const AnswerFlags& flags);
std::string errorAnswer(std::string_view kind, std::optional<int> status,
                        std::string_view message, const AnswerFlags& flags);

// Runs `body` and answers with its result, or with the error it threw. `flags` is read
// after `body` has finished (a call may change the offline state). Never throws.
std::string answerOf(std::string_view name, const std::function<Json()>& body,
                     const std::function<AnswerFlags()>& flags);
// Same, for a body that gives its result as JSON text (Backend::callText).
std::string answerTextOf(std::string_view name, const std::function<std::string()>& body,
                         const std::function<AnswerFlags()>& flags);

}  // namespace zelmora::api
