/*
 * Checks Host, Origin and Authorization header values against what the local server expects,
 * without keeping state; the bearer check strips the scheme and leaves the rest to the secret
 * comparison.
 */
#include "server/access_guard.h"

#include <cassert>
#include <string>

namespace zelmora::server {

bool isAllowedHost(std::string_view hostHeader, int port) {
  const std::string suffix = ":" + std::to_string(port);
  // Whole-string match: with port 8080, "localhost:8080" passes, while "localhost" alone or
  // "LOCALHOST:8080" does not.
  return hostHeader == "127.0.0.1" + suffix || hostHeader == "localhost" + suffix;
}

bool isAllowedOrigin(std::string_view originHeader, bool present, int port) {
  if (!present) return true;
  const std::string suffix = ":" + std::to_string(port);
  return originHeader == "http://127.0.0.1" + suffix || originHeader == "http://localhost" + suffix;
}

bool secretEquals(std::string_view given, std::string_view secret) {
  // Every byte of the secret is visited and differences are OR-ed, never short-cut.
  volatile unsigned char diff = given.size() == secret.size() ? 0 : 1;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    // Zero stands in past the end of `given`; a length mismatch has already set `diff`, so padding
    // cannot produce a match.
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff = diff | (g ^ static_cast<unsigned char>(secret[i]));
  }
  return diff == 0;
}

bool bearerMatches(std::string_view authorizationHeader, std::string_view token) {
  // Two empty strings compare equal, so an empty token would accept a bare "Bearer ".
  assert(!token.empty());
  constexpr std::string_view kScheme = "Bearer ";
  if (authorizationHeader.size() < kScheme.size()) return false;
  // The scheme name is case-insensitive (RFC 9110 §11.1); the token is not.
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char a = authorizationHeader[i], b = kScheme[i];
    // Setting bit 0x20 folds ASCII case: 'B' (0x42) and 'b' (0x62) both become 0x62.
    if ((a | 0x20) != (b | 0x20)) return false;
  }
  return secretEquals(authorizationHeader.substr(kScheme.size()), token);
}

}  // namespace zelmora::server
