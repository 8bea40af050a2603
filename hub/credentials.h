// Secrets of the multi-shop service's accounts: password hashes, session tokens, ids.
//
// Passwords: libsodium's crypto_pwhash_str (Argon2id, interactive limits: 2 passes over
//   64 MiB), a self-describing text with its own salt and parameters, so a later change
//   of limits still verifies old hashes.
// Session tokens: 32 random bytes (256 bits) as 64 hex digits; the database keeps only
//   their SHA-256 (`tokenHash`), so a copy of the table opens no session.
// Thread-safety: every function is safe from any thread (libsodium initialised once).
#pragma once

#include <string>
#include <vector>

namespace zelmora::hub {

std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);
// Spends the time of one verification without an account, so an unknown e-mail
// answers as slowly as a wrong password.
void verifyDummyPassword(const std::string& password);

std::string newSessionToken();
std::vector<unsigned char> tokenHash(const std::string& token);

// A random version-4 UUID ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx").
std::string newUuid();

}  // namespace zelmora::hub
