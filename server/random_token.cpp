/*
 * Turns 32 bytes of system randomness into a hex token, and separately checks a given token's
 * length and characters, whatever its origin.
 */
#include "server/random_token.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

#include <cerrno>
#include <stdexcept>

namespace zelmora::server {

std::string newAccessToken() {
  unsigned char bytes[32];
#ifdef _WIN32
  if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
    throw std::runtime_error("no se pudo obtener azar del sistema para el token de acceso");
  }
#else
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked, so each pass requests the rest; a call
  // interrupted by a signal adds nothing and is repeated.
  while (filled < sizeof bytes) {
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no se pudo obtener azar del sistema para el token de acceso");
    }
    filled += static_cast<std::size_t>(n);
  }
#endif
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(sizeof bytes * 2);
  for (unsigned char b : bytes) {
    // High four bits first: byte 0x3f becomes "3f", so 32 bytes give 64 characters.
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool isValidAccessToken(std::string_view token) {
  if (token.empty() || token.size() > 256) return false;
  for (char c : token) {
    // Explicit ranges keep the result independent of the locale.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '~' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace zelmora::server
