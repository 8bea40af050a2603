// Accounts and sessions of the multi-shop service (schema zelmora_hub).
//
// Accounts: e-mail (trimmed, folded to lower case, unique) and an Argon2id password
//   hash. Only `zelmora hub account add` creates them.
// Sign-in: a wrong password, or an unknown e-mail, costs one password verification
//   either way and answers the same text. After kFreeFailures failures in a row an
//   account is locked for 2^(n - kFreeFailures) seconds (at most kMaxLockSeconds);
//   while locked every attempt is refused without looking at the password, so guessing
//   is slowed whatever the caller does. A success clears the count.
// Disabled accounts (hub/members.h): sign-in answers as for an unknown e-mail, and their
//   sessions are refused.
// Sessions: a random token handed to the client once; the table keeps its SHA-256, the
//   account and an expiry. Logout revokes it; an expired or revoked token is refused.
// Errors: HubError with the HTTP status and the Spanish text the client shows.
// Thread-safety: none of its own; each call uses the handle it is given.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "storage/postgres_database.h"

namespace zelmora::hub {

inline constexpr int kFreeFailures = 5;
inline constexpr int kMaxLockSeconds = 900;

inline constexpr const char* kTextBadLogin = "Correo o contraseña incorrectos";
inline constexpr const char* kTextMissingLogin = "Ingresa correo y contraseña.";
inline constexpr const char* kTextLocked = "Demasiados intentos fallidos. Espera un momento y vuelve a intentar.";
inline constexpr const char* kTextNoSession = "Sesión vencida o no iniciada. Inicia sesión de nuevo.";

class HubError : public std::runtime_error {
 public:
  HubError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

struct Account {
  std::string id;
  std::string email;
  std::string nombre;
};

std::string normalizedEmail(const std::string& email);

// Creates an account; a taken e-mail or a password under 8 characters fails (HubError 400).
Account addAccount(storage::PostgresDatabase& db, const std::string& email, const std::string& password,
                   const std::string& nombre = "");

// The parts of `addAccount`, for a caller that hashes before it borrows a connection
// or writes more in the same transaction: the e-mail and password checked (HubError
// 400), the normalized e-mail returned; then the row with the password's hash (a taken
// e-mail: HubError 400; inside a caller's transaction it is a savepoint, so that
// refusal leaves the transaction usable).
std::string checkNewAccount(const std::string& email, const std::string& password);
Account insertAccount(storage::PostgresDatabase& db, const std::string& email, const std::string& passwordHash,
                      const std::string& nombre);

struct LoginResult {
  Account account;
  std::string token;
};

// Checks the password and opens a session lasting `sessionSeconds`.
LoginResult login(storage::PostgresDatabase& db, const std::string& email, const std::string& password,
                  int sessionSeconds);

// The account of a live session, or none.
std::optional<Account> authenticate(storage::PostgresDatabase& db, const std::string& token);

// Revokes the session; an unknown or already revoked token does nothing.
void logout(storage::PostgresDatabase& db, const std::string& token);

}  // namespace zelmora::hub
