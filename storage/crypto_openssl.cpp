// OpenSSL implementation of the crypto seam (native builds only).
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cassert>
#include <climits>
#include <stdexcept>

#include "storage/crypto.h"

namespace zelmora::storage {

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  // RAND_bytes takes its length as an int, so a larger count is refused before the cast could
  // change it. A count of zero skips the call and returns an empty vector.
  if (count > 0 && (count > INT_MAX || RAND_bytes(out.data(), static_cast<int>(count)) != 1)) {
    throw std::runtime_error("No se pudo obtener bytes aleatorios del sistema");
  }
  return out;
}

Bytes sha384(std::string_view data) {
  // SHA384 writes the whole 48-byte digest through a bare pointer, so the buffer must have its
  // full size beforehand.
  Bytes out(SHA384_DIGEST_LENGTH);
  SHA384(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
  return out;
}

std::string sha384Hex(std::string_view data) { return toHex(sha384(data)); }

Bytes pbkdf2HmacSha256(std::string_view password, const Bytes& salt, int iterations, std::size_t keyLen) {
  assert(iterations >= 1 && keyLen >= 1);
  // keyLen is also the number of bytes the derivation writes, so the buffer is sized first.
  Bytes out(keyLen);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(keyLen), out.data()) != 1) {
    throw std::runtime_error("No se pudo derivar la clave (PBKDF2)");
  }
  return out;
}

}  // namespace zelmora::storage
