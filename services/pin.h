// The staff PIN: its format and its stored hash.
//
// Stored form (the `pin_hash` column; empty text = no PIN set):
//   Base64(salt) ":" Base64(key), standard Base64 with padding (24 + 1 + 44 = 69 chars),
//   key = PBKDF2-HMAC-SHA256(PIN's ASCII digits, salt, 100000 iterations, 32 bytes),
//   salt = 16 fresh bytes from the cryptographic random source, new for every hash.
// Released format: hashes already stored must keep verifying; never change the
// parameters without keeping the old ones readable.
// Needs: the crypto seam (storage/crypto.h). Every hash and every verification runs
// the full iteration count; nothing is cached.
// Thread-safety: pure apart from the random source; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zelmora::services {

inline constexpr int kPinIterations = 100000;
inline constexpr std::size_t kPinSaltBytes = 16;
inline constexpr std::size_t kPinKeyBytes = 32;

// Exactly four ASCII digits.
bool isPinFormat(std::string_view pin);
bool isPinValue(const nlohmann::ordered_json& pin);  // a text of exactly four ASCII digits

// REQUIRES: isPinFormat(pin).
std::string hashPin(std::string_view pin);

// False for a malformed stored text (no colon, an empty or undecodable part), a key of
// another length, or a PIN that derives another key. The comparison has no early exit.
bool verifyPin(std::string_view pin, std::string_view stored);

}  // namespace zelmora::services
