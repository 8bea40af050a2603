// The crypto seam: the only place the core reaches a cryptographic library.
//
// Owns nothing. The native build implements it with OpenSSL (crypto_openssl.cpp);
// a build without OpenSSL (the in-page core) supplies its own implementation of the
// same functions. Base64 is plain encoding, not crypto, and lives in portable code
// (base64.cpp) so every build shares it.
// Errors: std::runtime_error when the library fails (it does not, short of a broken
// system random source).
// Thread-safety: every function is safe to call from several threads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::storage {

using Bytes = std::vector<unsigned char>;

// `count` bytes from the system's cryptographic random source.
Bytes randomBytes(std::size_t count);

// SHA-384 of the bytes of `data` (48 bytes) and the same as 96 lower-case hex digits.
Bytes sha384(std::string_view data);
std::string sha384Hex(std::string_view data);

// PBKDF2 with HMAC-SHA-256.
// REQUIRES: iterations >= 1, keyLen >= 1.
Bytes pbkdf2HmacSha256(std::string_view password, const Bytes& salt, int iterations, std::size_t keyLen);

// Lower-case hexadecimal of bytes.
std::string toHex(const Bytes& bytes);

// Standard Base64 alphabet with '=' padding.
std::string base64Encode(const unsigned char* data, std::size_t size);
std::string base64Encode(const Bytes& bytes);
std::string base64Encode(std::string_view bytes);
// Strict decoding: length a multiple of 4, padding only at the end, no blanks;
// anything else gives std::nullopt.
std::optional<Bytes> base64Decode(std::string_view text);

}  // namespace zelmora::storage
