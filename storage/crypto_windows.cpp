// The crypto seam of the Windows program: the system's CNG (bcrypt.dll), not OpenSSL.
//
// Random bytes come from the system's preferred generator (BCryptGenRandom with
// BCRYPT_USE_SYSTEM_PREFERRED_RNG), SHA-384 from BCryptHash and PBKDF2-HMAC-SHA-256 from
// BCryptDeriveKeyPBKDF2. Results are byte for byte those of the other builds: the Windows
// tests run the same storage/testdata/crypto_cases.json. CNG's algorithm handles are made
// once and are safe to share between threads (their documented rule for hashing).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "storage/crypto.h"

namespace zelmora::storage {
namespace {

bool ok(NTSTATUS status) { return status >= 0; }

// An algorithm provider opened once per process (never closed: it lives as long as the
// program, as CNG's own pseudo-handles do).
BCRYPT_ALG_HANDLE provider(const wchar_t* algorithm, ULONG flags) {
  BCRYPT_ALG_HANDLE handle = nullptr;
  if (!ok(BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, flags))) {
    throw std::runtime_error("No se pudo abrir el proveedor criptográfico del sistema");
  }
  return handle;
}

BCRYPT_ALG_HANDLE sha384Provider() {
  static const BCRYPT_ALG_HANDLE handle = provider(BCRYPT_SHA384_ALGORITHM, 0);
  return handle;
}

BCRYPT_ALG_HANDLE hmacSha256Provider() {
  static const BCRYPT_ALG_HANDLE handle = provider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
  return handle;
}

}  // namespace

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  std::size_t done = 0;
  while (done < count) {
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(count - done, 1u << 20));
    if (!ok(BCryptGenRandom(nullptr, out.data() + done, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      throw std::runtime_error("No se pudo obtener bytes aleatorios del sistema");
    }
    done += n;
  }
  return out;
}

Bytes sha384(std::string_view data) {
  Bytes out(48);
  // BCryptHash takes a ULONG length; a text past 4 GiB is not something the core hashes.
  if (data.size() > 0xFFFFFFFFu ||
      !ok(BCryptHash(sha384Provider(), nullptr, 0,
                     reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), static_cast<ULONG>(data.size()),
                     out.data(), static_cast<ULONG>(out.size())))) {
    throw std::runtime_error("No se pudo calcular el resumen SHA-384");
  }
  return out;
}

std::string sha384Hex(std::string_view data) { return toHex(sha384(data)); }

Bytes pbkdf2HmacSha256(std::string_view password, const Bytes& salt, int iterations, std::size_t keyLen) {
  assert(iterations >= 1 && keyLen >= 1);
  Bytes out(keyLen);
  // CNG refuses a null buffer even for an empty password or salt; a one-byte stand-in
  // with length 0 is read as empty.
  unsigned char empty = 0;
  auto* pw = password.empty() ? &empty : reinterpret_cast<PUCHAR>(const_cast<char*>(password.data()));
  auto* sl = salt.empty() ? &empty : const_cast<PUCHAR>(salt.data());
  if (!ok(BCryptDeriveKeyPBKDF2(hmacSha256Provider(), pw, static_cast<ULONG>(password.size()), sl,
                                static_cast<ULONG>(salt.size()), static_cast<ULONGLONG>(iterations), out.data(),
                                static_cast<ULONG>(keyLen), 0))) {
    throw std::runtime_error("No se pudo derivar la clave (PBKDF2)");
  }
  return out;
}

}  // namespace zelmora::storage
