// Cross-origin access to the multi-shop service, for the page hosted on its own (the
// in-page program served from one origin calls the service at another).
//
// Off unless origins are listed (`zelmora hub serve --allow-origin ORIGIN`, repeatable):
// then nothing about an answer changes. With origins listed:
//   - an answer to a request whose Origin is listed carries
//     Access-Control-Allow-Origin: <that origin>; every answer carries Vary: Origin
//     (a cache must not hand one origin's answer to another);
//   - a preflight (OPTIONS) from a listed origin is answered 204 with the methods the
//     client uses and exactly the headers it sends; from any other origin 403 without
//     CORS headers, so the browser stops there.
// An origin is scheme://host[:port] with scheme http or https and nothing after it;
// "*" is refused: the answers carry staff and sales data, so only named sites may read
// them from a browser. Comparison is exact after lower-casing scheme and host.
// Thread-safety: immutable after construction.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmora::hub {

inline constexpr const char* kOrigenInvalido =
    "--allow-origin espera un origen como https://tienda.example (esquema, servidor y puerto, sin ruta)";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct CorsAnswer {
  int status = 204;
  HeaderList headers;
};

class CorsPolicy {
 public:
  CorsPolicy() = default;
  // Throws std::invalid_argument (kOrigenInvalido) for an origin that is not one.
  explicit CorsPolicy(const std::vector<std::string>& origins);

  bool enabled() const { return !origins_.empty(); }
  bool allows(std::string_view origin) const;

  // Headers to add to an ordinary answer (none while off).
  HeaderList answerHeaders(std::string_view origin) const;
  // The answer to a preflight. REQUIRES: enabled().
  CorsAnswer preflight(std::string_view origin) const;

 private:
  std::vector<std::string> origins_;
};

// The request headers the service's client sends, as a preflight must allow them.
inline constexpr const char* kCorsAllowedHeaders =
    "Authorization, Content-Type, X-Optica-Id, X-Sucursal-Id, X-Actor-Id, X-Actor-Pin, X-Elevation-Token, "
    "Idempotency-Key";
inline constexpr const char* kCorsAllowedMethods = "GET, POST, PATCH, PUT, DELETE";

}  // namespace zelmora::hub
