// An origin is checked and lower-cased once, when the service starts; each request
// then compares its Origin header with the list as it came (browsers send scheme and
// host in lower case already).
#include "hub/cors.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zelmora::hub {
namespace {

// Decides which browser origins may read the service's answers. The constructor validates and
// lower-cases the configured origins, throwing on the first bad one, so a policy never exists with
// a malformed entry. Afterwards allows does an exact string match against that list, and both
// ordinary answers and preflights build their headers from its result.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// scheme://host[:port], nothing else (no user, path, query or trailing "/").
std::string checkedOrigin(std::string_view text) {
  const std::string origin = lower(text);
  std::string rest;
  if (origin.rfind("https://", 0) == 0) {
    rest = origin.substr(8);
  } else if (origin.rfind("http://", 0) == 0) {
    rest = origin.substr(7);
  } else {
    throw std::invalid_argument(kOrigenInvalido);
  }
  if (rest.empty()) throw std::invalid_argument(kOrigenInvalido);
  std::string host = rest;
  // A bracketed IPv6 host contains colons itself, so it is cut at "]" instead: "[::1]:8080" gives
  // host "[::1]" and rest ":8080".
  if (rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) throw std::invalid_argument(kOrigenInvalido);
    host = rest.substr(0, close + 1);
    rest = rest.substr(close + 1);
  } else {
    const auto colon = rest.find(':');
    host = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon);
  }
  const bool hostOk = !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == '[' || c == ']' || c == ':';
  });
  bool portOk = rest.empty();
  // A colon plus one to five digits; a lone ":" is refused.
  if (!rest.empty() && rest.size() >= 2 && rest.size() <= 6 && rest.front() == ':') {
    portOk = std::all_of(rest.begin() + 1, rest.end(), [](unsigned char c) { return std::isdigit(c); });
  }
  if (!hostOk || !portOk) throw std::invalid_argument(kOrigenInvalido);
  return origin;
}

}  // namespace

CorsPolicy::CorsPolicy(const std::vector<std::string>& origins) {
  for (const auto& o : origins) origins_.push_back(checkedOrigin(o));
}

bool CorsPolicy::allows(std::string_view origin) const {
  return !origin.empty() && std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

// With CORS enabled, Vary is sent even to an origin that is not allowed, because a cache must not
// reuse an answer made for one origin for another.
HeaderList CorsPolicy::answerHeaders(std::string_view origin) const {
  if (!enabled()) return {};
  HeaderList headers{{"Vary", "Origin"}};
  if (allows(origin)) headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  return headers;
}

CorsAnswer CorsPolicy::preflight(std::string_view origin) const {
  // The refusal carries no Access-Control headers, so the browser blocks the real request.
  if (!allows(origin)) return {403, {{"Vary", "Origin"}}};
  return {204,
          {{"Vary", "Origin"},
           {"Access-Control-Allow-Origin", std::string(origin)},
           {"Access-Control-Allow-Methods", kCorsAllowedMethods},
           {"Access-Control-Allow-Headers", kCorsAllowedHeaders},
           {"Access-Control-Max-Age", "600"}}};
}

}  // namespace zelmora::hub
