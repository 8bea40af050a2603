// One HTTP exchange with the multi-shop service, over libcurl.
//
// Owns: nothing between calls (each `send` uses its own easy handle, so calls from
//   several threads never share a connection object).
// Guarantees:
//   - HTTPS with libcurl's certificate and host-name checks on; plain HTTP only to this
//     machine (127.0.0.0/8, ::1, localhost). Any other address is refused before a
//     byte is sent (`checkServiceUrl`), because the bearer token and staff PINs travel
//     in the headers.
//   - Every call ends: a connect time-out and a total time-out bound it (defaults 10 s
//     and 30 s; the service has no time-outs of its own, and a counter must not hang
//     on a dead network). A service that cannot be reached, drops the connection or
//     runs out of time ends in TransportError with a Spanish message.
//   - An answer body over 64 MiB is refused (TransportError), so a runaway service
//     cannot fill the program's memory.
//   - Any status is an answer (`HttpResponse`); only the transport can fail.
//   - Nothing is logged: headers carry the token and PINs.
// Thread-safety: `send` may be called from several threads at once.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/errors.h"

namespace zelmora::api::remote {

inline constexpr const char* kServicioInalcanzable = "No se pudo conectar con el servicio en línea";
inline constexpr const char* kServicioSinRespuesta = "El servicio en línea no respondió a tiempo";
inline constexpr const char* kServicioCorto = "Se perdió la conexión con el servicio en línea";
inline constexpr const char* kServicioIlegible =
    "El servicio en línea respondió algo que no se puede leer";
inline constexpr const char* kDireccionNoSegura =
    "La dirección del servicio en línea debe usar https:// (http:// solo se admite hacia "
    "este mismo equipo)";
inline constexpr const char* kDireccionInvalida = "La dirección del servicio en línea no es válida";

// The service could not be reached or the exchange broke off. Not an ApiError: the
// offline cache answers reads only for this kind of failure.
class TransportError : public domain::ServiceError {
 public:
  explicit TransportError(const std::string& message) : domain::ServiceError(message) {}
};

struct HttpTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds total{30000};
};

struct HttpRequest {
  std::string method;  // GET, POST, PATCH, DELETE
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
};

struct HttpResponse {
  int status = 0;
  std::string statusText;  // the reason phrase, or the standard one when none came
  std::string body;
};

// Throws domain::ServiceError (kDireccionNoSegura / kDireccionInvalida) unless the URL
// is https://, or http:// to a loopback host.
void checkServiceUrl(const std::string& url);

// The standard reason phrase of a status ("Not Found"), or "HTTP <status>".
std::string standardStatusText(int status);

class HttpClient {
 public:
  explicit HttpClient(HttpTimeouts timeouts = {}) : timeouts_(timeouts) {}
  // REQUIRES: request.url passes checkServiceUrl (checked again here).
  HttpResponse send(const HttpRequest& request) const;

 private:
  HttpTimeouts timeouts_;
};

}  // namespace zelmora::api::remote
