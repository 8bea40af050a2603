// PIN hashing over the crypto seam. The comparison ORs the XOR of every byte pair so
// that its duration does not depend on where the keys differ.
#include "services/pin.h"

#include <cassert>
#include <cstdint>
#include <vector>

#include "storage/crypto.h"

namespace zelmora::services {

bool isPinFormat(std::string_view pin) {
  // The size is in bytes, so four digits of another script, which take more than one byte each in
  // UTF-8, already fail here.
  if (pin.size() != 4) return false;
  for (char c : pin) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool isPinValue(const nlohmann::ordered_json& pin) {
  // The type is checked first because get_ref throws on a value that is not a string; the number
  // 1234 is simply refused.
  return pin.is_string() && isPinFormat(std::string_view(pin.get_ref<const std::string&>()));
}

std::string hashPin(std::string_view pin) {
  // Callers must check the format themselves: a build with NDEBUG drops this assert.
  assert(isPinFormat(pin));
  const auto salt = storage::randomBytes(kPinSaltBytes);
  const auto key = storage::pbkdf2HmacSha256(pin, salt, kPinIterations, kPinKeyBytes);
  return storage::base64Encode(salt) + ":" + storage::base64Encode(key);
}

bool verifyPin(std::string_view pin, std::string_view stored) {
  // Base64 never contains a colon, so the first one is the separator.
  const auto colon = stored.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view saltText = stored.substr(0, colon);
  const std::string_view keyText = stored.substr(colon + 1);
  if (saltText.empty() || keyText.empty()) return false;
  const auto salt = storage::base64Decode(saltText);
  const auto expected = storage::base64Decode(keyText);
  if (!salt || !expected || salt->empty() || expected->empty()) return false;
  const auto derived = storage::pbkdf2HmacSha256(pin, *salt, kPinIterations, kPinKeyBytes);
  // Must come before the loop, which indexes both keys by the derived key's size. The length is a
  // fixed constant, so returning early reveals nothing about the PIN.
  if (derived.size() != expected->size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < derived.size(); ++i) {
    diff |= static_cast<unsigned>(derived[i] ^ (*expected)[i]);
  }
  return diff == 0;
}

}  // namespace zelmora::services
