// The crypto seam of the in-page core (em++ builds only).
//
// The module has no OpenSSL; its primitives come from @noble/hashes (audited, pure
// JavaScript, synchronous), which the module's own file imports (wasm/noble_imports.js)
// and which is reached here through `zelmoraCrypto`. Random bytes come from the
// browser's crypto.getRandomValues through the same library. Results are byte for byte
// those of the native seam: both builds run storage/testdata/crypto_cases.json.
#include <emscripten.h>

#include <cassert>
#include <stdexcept>

#include "storage/crypto.h"

// Each returns 1 on success, 0 when the library threw (the reason goes to the console).
EM_JS(int, zelmora_js_random_bytes, (unsigned char* out, int count), {
  try {
    for (let done = 0; done < count; done += 65536) {
      const n = Math.min(65536, count - done);
      HEAPU8.set(zelmoraCrypto.randomBytes(n), out + done);
    }
    return 1;
  } catch (e) {
    console.error('zelmora: randomBytes', e);
    return 0;
  }
});

EM_JS(int, zelmora_js_sha384, (const unsigned char* data, int size, unsigned char* out), {
  try {
    HEAPU8.set(zelmoraCrypto.sha384(HEAPU8.subarray(data, data + size)), out);
    return 1;
  } catch (e) {
    console.error('zelmora: sha384', e);
    return 0;
  }
});

EM_JS(int, zelmora_js_pbkdf2_sha256,
      (const unsigned char* password, int passwordSize, const unsigned char* salt, int saltSize,
       int iterations, unsigned char* out, int keyLen),
      {
        try {
          const key = zelmoraCrypto.pbkdf2Sha256(HEAPU8.slice(password, password + passwordSize),
                                                 HEAPU8.slice(salt, salt + saltSize), iterations, keyLen);
          HEAPU8.set(key, out);
          return 1;
        } catch (e) {
          console.error('zelmora: pbkdf2', e);
          return 0;
        }
      });

namespace zelmora::storage {

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  if (count > 0 && zelmora_js_random_bytes(out.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("No se pudo obtener bytes aleatorios del sistema");
  }
  return out;
}

Bytes sha384(std::string_view data) {
  Bytes out(48);
  if (zelmora_js_sha384(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                        out.data()) != 1) {
    throw std::runtime_error("No se pudo calcular el resumen SHA-384");
  }
  return out;
}

std::string sha384Hex(std::string_view data) { return toHex(sha384(data)); }

Bytes pbkdf2HmacSha256(std::string_view password, const Bytes& salt, int iterations, std::size_t keyLen) {
  assert(iterations >= 1 && keyLen >= 1);
  Bytes out(keyLen);
  if (zelmora_js_pbkdf2_sha256(reinterpret_cast<const unsigned char*>(password.data()),
                               static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                               iterations, out.data(), static_cast<int>(keyLen)) != 1) {
    throw std::runtime_error("No se pudo derivar la clave (PBKDF2)");
  }
  return out;
}

}  // namespace zelmora::storage
