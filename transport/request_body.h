// The body rule both HTTP servers (`zelmora serve`, `zelmora hub serve`) apply to a
// request, in this order, so that no body can cost more than its limit in memory, time
// or stack:
//   1. before a byte of the body is read (`refuseBeforeBody`, from the headers only):
//      a Content-Encoding other than identity is refused (415): the library would
//      inflate it without bound (a 1 MB gzip body grows to gigabytes); a Content-Length
//      that is not a number is refused (400); a declared length beyond `drainFactor`
//      times the limit is refused (413) and the connection closed unread;
//   2. while reading (`readBodyWithin`): the bytes are counted as they arrive and the
//      read stops past the limit (413), chunked bodies included (they declare no length);
//   3. after reading (`parseBodyJson`): the core's depth-checked parser
//      (domain/json_text.h), never the library's recursive one, so a few hundred KB of
//      nesting cannot exhaust a worker's stack and end the process.
// Each server wraps the refusal's status and Spanish message in its own envelope.
// Thread-safety: pure functions.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zelmora::transport {

inline constexpr std::string_view kCompressedBodyMessage = "No se aceptan cuerpos comprimidos";

struct BodyRule {
  std::size_t maxBytes = std::size_t{8} << 20;
  // Declared bodies up to this many times the limit are read to the end (and dropped)
  // so that the client can read a clean 413; beyond it the connection is closed unread.
  std::size_t drainFactor = 4;
};

struct BodyRefusal {
  int status = 400;
  std::string message;
};

// Step 1: a refusal decided from the headers alone, or none.
std::optional<BodyRefusal> refuseBeforeBody(const httplib::Request& req, const BodyRule& rule);

// Step 2: the whole body, or a refusal (413 past the limit, 400 when the client stopped
// sending before the end).
struct BodyRead {
  std::string body;
  std::optional<BodyRefusal> refusal;
};
BodyRead readBodyWithin(const httplib::ContentReader& reader, const BodyRule& rule);

// Step 3: the parsed value; discarded when the text is not JSON or nested too deep.
nlohmann::ordered_json parseBodyJson(std::string_view text);

}  // namespace zelmora::transport
