// Account secrets over libsodium.
#include "hub/credentials.h"

#include <sodium.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace zelmora::hub {
namespace {

// sodium_init returns 1 when the library is already initialised, so only a negative result is a
// failure. If the lambda throws, call_once leaves the flag unset and the next caller tries again.
void ensureSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium no pudo iniciarse");
  });
}

std::string hex(const unsigned char* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: the byte 0x4f becomes "4f", and 32 bytes become 64 digits.
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

}  // namespace

std::string hashPassword(const std::string& password) {
  ensureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("sin memoria para calcular la clave");
  }
  // libsodium ends the text with a NUL, so the conversion to std::string stops there and not at
  // the array's full size.
  return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
  ensureSodium();
  // The salt and limits are read from the hash itself; a malformed hash also gives false.
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verifyDummyPassword(const std::string& password) {
  // Made once per process with the same limits as real hashes, so checking against it costs the
  // same work.
  static const std::string dummy = hashPassword("zelmora-cuenta-inexistente");
  (void)verifyPassword(dummy, password);
}

std::string newSessionToken() {
  ensureSodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return hex(bytes, sizeof bytes);
}

std::vector<unsigned char> tokenHash(const std::string& token) {
  ensureSodium();
  std::vector<unsigned char> out(crypto_hash_sha256_BYTES);
  // Hashes the token's text, not the bytes its digits stand for; a lookup must hash the same text
  // to match.
  crypto_hash_sha256(out.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return out;
}

std::string newUuid() {
  ensureSodium();
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  // Version and variant bits: 0xab in byte 6 becomes 0x4b, and 0xff in byte 8 becomes 0xbf.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  const std::string h = hex(b, sizeof b);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace zelmora::hub
