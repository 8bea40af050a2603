/*
 * Fills 16 bytes from the random device, four per draw, stamps the version and variant bits, and
 * writes them as hex.
 */
#include "domain/ids.h"

#include <cstdint>
#include <random>

namespace zelmora::domain {

std::string newId() {
  std::random_device rd;
  std::uint8_t b[16];
  for (int i = 0; i < 16; i += 4) {
    const std::uint32_t r = rd();
    b[i] = r & 0xff;
    b[i + 1] = (r >> 8) & 0xff;
    b[i + 2] = (r >> 16) & 0xff;
    b[i + 3] = (r >> 24) & 0xff;
  }
  b[6] = (b[6] & 0x0f) | 0x40;  // version 4
  b[8] = (b[8] & 0x3f) | 0x80;  // RFC 4122 variant
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0f];
  }
  return out;
}

}  // namespace zelmora::domain
