// Accounts and sessions.
#include "hub/accounts.h"

#include <algorithm>

#include "hub/credentials.h"

namespace zelmora::hub {
namespace {

using storage::Json;

// Creates accounts, checks sign-ins and manages session rows in PostgreSQL. E-mails are normalized
// before they are stored or looked up, so both sides compare the same form. login turns a password
// into a random token and stores only its hash; authenticate and logout hash the token they
// receive and look for that row. Hashes travel as JSON binary values, and refusals meant for the
// client leave as HubError. Times are compared and computed with the database's now(), so expiry
// and locks do not depend on this machine's clock.
Json bytes(const std::vector<unsigned char>& data) { return Json::binary(std::vector<std::uint8_t>(data.begin(), data.end())); }

// The row must carry id, email and nombre as non-null strings; both queries that feed it select
// them.
Account accountOf(const Json& row) {
  return Account{row["id"].get<std::string>(), row["email"].get<std::string>(), row["nombre"].get<std::string>()};
}

}  // namespace

std::string normalizedEmail(const std::string& email) {
  const auto first = email.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = email.find_last_not_of(" \t\r\n");
  std::string out = email.substr(first, last - first + 1);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return out;
}

std::string checkNewAccount(const std::string& rawEmail, const std::string& password) {
  const std::string email = normalizedEmail(rawEmail);
  if (email.empty() || email.find('@') == std::string::npos || email.size() > 254) {
    throw HubError(400, "El correo no es válido.");
  }
  if (password.size() < 8) throw HubError(400, "La contraseña debe tener al menos 8 caracteres.");
  return email;
}

Account insertAccount(storage::PostgresDatabase& db, const std::string& email, const std::string& passwordHash,
                      const std::string& nombre) {
  Account account{newUuid(), email, nombre};
  // The catch sits outside the transaction call, so the failed insert is already undone when the
  // duplicate e-mail becomes a HubError. Other database errors pass through unchanged.
  try {
    db.transaction([&] {
      db.execute("INSERT INTO accounts (id, email, nombre, password_hash) VALUES ($1, $2, $3, $4)",
                 Json::array({account.id, email, nombre, passwordHash}));
    });
  } catch (const storage::PostgresError& e) {
    if (e.uniqueViolation()) throw HubError(400, "Ya existe una cuenta con ese correo.");
    throw;
  }
  return account;
}

Account addAccount(storage::PostgresDatabase& db, const std::string& rawEmail, const std::string& password,
                   const std::string& nombre) {
  const std::string email = checkNewAccount(rawEmail, password);
  return insertAccount(db, email, hashPassword(password), nombre);
}

LoginResult login(storage::PostgresDatabase& db, const std::string& rawEmail, const std::string& password,
                  int sessionSeconds) {
  const std::string email = normalizedEmail(rawEmail);
  if (email.empty() || password.empty()) throw HubError(400, kTextMissingLogin);
  // A disabled account yields no row and so takes the unknown e-mail path; COALESCE makes an
  // account that was never locked read as false.
  const Json rows = db.select(
      "SELECT id, email, nombre, password_hash, failed_logins,"
      " COALESCE(locked_until > now(), false) AS locked FROM accounts WHERE email = $1 AND disabled_at IS NULL",
      Json::array({email}));
  if (rows.empty()) {
    // Spends a verification on a password that cannot match, so response time does not reveal
    // whether the e-mail exists.
    verifyDummyPassword(password);
    throw HubError(401, kTextBadLogin);
  }
  const Json& row = rows[0];
  // Must stay ahead of the verification: a locked account answers 429 even to the right password,
  // and the attempt is not counted.
  if (row["locked"].get<int>() != 0) throw HubError(429, kTextLocked);
  if (!verifyPassword(row["password_hash"].get<std::string>(), password)) {
    // Counted in one statement, so concurrent guesses cannot overwrite each other's count.
    db.execute(
        "UPDATE accounts SET failed_logins = failed_logins + 1,"
        " locked_until = CASE WHEN failed_logins + 1 >= $2"
        "   THEN now() + make_interval(secs => LEAST($3, power(2, failed_logins + 1 - $2)))"
        "   ELSE locked_until END"
        " WHERE id = $1",
        Json::array({row["id"], kFreeFailures, kMaxLockSeconds}));
    throw HubError(401, kTextBadLogin);
  }
  // The plain token exists only in this result; the insert below receives its hash.
  LoginResult result{accountOf(row), newSessionToken()};
  // Clearing the count and opening the session commit together, so a failed insert leaves the
  // failure count as it was.
  db.transaction([&] {
    db.execute("UPDATE accounts SET failed_logins = 0, locked_until = NULL WHERE id = $1",
               Json::array({result.account.id}));
    db.execute(
        "INSERT INTO sessions (token_hash, account_id, expires_at)"
        " VALUES ($1, $2, now() + make_interval(secs => $3))",
        Json::array({bytes(tokenHash(result.token)), result.account.id, sessionSeconds}));
  });
  return result;
}

std::optional<Account> authenticate(storage::PostgresDatabase& db, const std::string& token) {
  // Oversized tokens are turned away before any hashing or query.
  if (token.empty() || token.size() > 200) return std::nullopt;
  const Json rows = db.select(
      "SELECT a.id, a.email, a.nombre FROM sessions s JOIN accounts a ON a.id = s.account_id"
      " WHERE s.token_hash = $1 AND s.revoked_at IS NULL AND s.expires_at > now() AND a.disabled_at IS NULL",
      Json::array({bytes(tokenHash(token))}));
  if (rows.empty()) return std::nullopt;
  return accountOf(rows[0]);
}

void logout(storage::PostgresDatabase& db, const std::string& token) {
  if (token.empty() || token.size() > 200) return;
  // The revoked_at condition keeps the time of the first revocation when logout is repeated.
  db.execute("UPDATE sessions SET revoked_at = now() WHERE token_hash = $1 AND revoked_at IS NULL",
             Json::array({bytes(tokenHash(token))}));
}

}  // namespace zelmora::hub
