// Members, invitations, passwords and sessions of accounts.
#include "hub/members.h"

#include "hub/credentials.h"

namespace zelmora::hub {
namespace {

using storage::Json;

// Runs the SQL behind an óptica's memberships and its accounts' invitations, passwords and
// sessions, and turns a missing row, where one is required, into the HubError the client sees.
// Session tokens and invitation codes are stored and looked up by hash, which this helper wraps as
// a binary value for the query. Changes that touch several rows, or must be checked afterwards,
// run inside db.transaction, where a throw abandons the whole change. Role changes and removals
// therefore write first and count the owners that are left second.
Json bytes(const std::vector<unsigned char>& data) { return Json::binary(std::vector<std::uint8_t>(data.begin(), data.end())); }

// Refuses a change that would leave the óptica without an owner. Inside the write's own
// transaction.
void keepAnOwner(storage::PostgresDatabase& db, const std::string& opticaId) {
  // Must run after the write, so that the count already reflects it. An aggregate without GROUP BY
  // yields one row even when nothing matches, so rows[0] exists and holds 0.
  const Json rows = db.select("SELECT count(*) AS owners FROM memberships WHERE optica_id = $1 AND role = 'dueno'",
                              Json::array({opticaId}));
  if (rows[0]["owners"].get<std::int64_t>() < 1) throw HubError(400, kTextLastOwner);
}

// The returned token is the only readable copy, because the row keeps just its hash. Expiry is
// computed from the database's clock, not this process's.
std::string openSession(storage::PostgresDatabase& db, const std::string& accountId, int sessionSeconds) {
  const std::string token = newSessionToken();
  db.execute(
      "INSERT INTO sessions (token_hash, account_id, expires_at) VALUES ($1, $2, now() + make_interval(secs => $3))",
      Json::array({bytes(tokenHash(token)), accountId, sessionSeconds}));
  return token;
}

}  // namespace

void checkRole(const std::string& role) {
  // The match is exact, so "Dueno" or an empty string is refused.
  if (role != kRoleOwner && role != kRoleSeller) throw HubError(400, kTextBadRole);
}

Json listMembers(storage::PostgresDatabase& db, const std::string& opticaId) {
  Json list = Json::array();
  // In descending order true sorts before false, which puts the owners first.
  for (const auto& row : db.select(
           "SELECT a.id, a.email, a.nombre, m.role, a.disabled_at IS NULL AS activo"
           " FROM memberships m JOIN accounts a ON a.id = m.account_id WHERE m.optica_id = $1"
           " ORDER BY m.role = 'dueno' DESC, a.email",
           Json::array({opticaId}))) {
    list.push_back(Json{{"accountId", row["id"]},
                        {"email", row["email"]},
                        {"nombre", row["nombre"]},
                        {"rol", row["role"]},
                        {"activo", row["activo"]}});
  }
  return list;
}

std::string roleIn(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId) {
  const Json rows = db.select("SELECT role FROM memberships WHERE optica_id = $1 AND account_id = $2",
                              Json::array({opticaId, accountId}));
  // No row is an ordinary answer here, while accountByEmail throws. The empty string cannot be
  // mistaken for a role, since checkRole refuses it before a write.
  return rows.empty() ? std::string() : rows[0]["role"].get<std::string>();
}

Account accountByEmail(storage::PostgresDatabase& db, const std::string& rawEmail) {
  const Json rows = db.select("SELECT id, email, nombre FROM accounts WHERE email = $1",
                              Json::array({normalizedEmail(rawEmail)}));
  if (rows.empty()) throw HubError(404, kTextNoAccount);
  return Account{rows[0]["id"], rows[0]["email"], rows[0]["nombre"]};
}

void addMember(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId,
               const std::string& role) {
  checkRole(role);
  // A pair that already exists affects zero rows instead of raising an error, and the member's
  // present role is left as it was.
  const auto inserted = db.execute(
      "INSERT INTO memberships (account_id, optica_id, role) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
      Json::array({accountId, opticaId, role}));
  if (inserted.rowsAffected == 0) throw HubError(400, kTextAlreadyMember);
}

Json inviteMember(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& invitedBy,
                  const std::string& rawEmail, const std::string& role) {
  checkRole(role);
  const std::string email = normalizedEmail(rawEmail);
  // Checked after normalizing, so the limit of 254 applies to the text that would be stored.
  if (email.empty() || email.find('@') == std::string::npos || email.size() > 254) throw HubError(400, kTextBadEmail);
  const Json existing = db.select("SELECT id FROM accounts WHERE email = $1", Json::array({email}));
  if (!existing.empty()) {
    const std::string accountId = existing[0]["id"];
    addMember(db, opticaId, accountId, role);
    // Reads the member back through listMembers so that the reply has the same fields as an entry
    // of the list.
    for (const auto& member : listMembers(db, opticaId)) {
      if (member["accountId"] == accountId) return Json{{"miembro", member}};
    }
  }
  const std::string code = newSessionToken();
  // The expiry is converted to UTC before formatting, because the Z in the pattern is literal text
  // and would be wrong for any other zone.
  const Json rows = db.select(
      "INSERT INTO invitations (token_hash, optica_id, email, role, invited_by, expires_at)"
      " VALUES ($1, $2, $3, $4, $5, now() + make_interval(hours => $6))"
      " RETURNING to_char(expires_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') AS vence",
      Json::array({bytes(tokenHash(code)), opticaId, email, role, invitedBy, kInvitationHours}));
  return Json{{"invitacion", {{"email", email}, {"rol", role}, {"codigo", code}, {"vence", rows[0]["vence"]}}}};
}

void setMemberRole(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId,
                   const std::string& role) {
  checkRole(role);
  db.transaction([&] {
    const auto changed = db.execute("UPDATE memberships SET role = $3 WHERE optica_id = $1 AND account_id = $2",
                                    Json::array({opticaId, accountId, role}));
    // Tested before the owner count, so a non-member gets a 404 and not the last-owner text.
    // Setting the role a member already has still matches a row and succeeds.
    if (changed.rowsAffected == 0) throw HubError(404, kTextNotMember);
    keepAnOwner(db, opticaId);
  });
}

void removeMember(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId) {
  db.transaction([&] {
    const auto removed = db.execute("DELETE FROM memberships WHERE optica_id = $1 AND account_id = $2",
                                    Json::array({opticaId, accountId}));
    if (removed.rowsAffected == 0) throw HubError(404, kTextNotMember);
    // With two owners, removing one leaves a count of 1 and passes; removing the other leaves 0,
    // and the throw undoes the DELETE.
    keepAnOwner(db, opticaId);
  });
}

void checkNewPassword(const std::string& password) {
  if (password.size() < 8) throw HubError(400, kTextShortPassword);
}

void checkInvitationCode(const std::string& code) {
  // Only the form is judged here; whether the code exists is decided in acceptInvitation, which
  // answers with the same text.
  if (code.empty() || code.size() > 200) throw HubError(400, kTextBadInvitation);
}

LoginResult acceptInvitation(storage::PostgresDatabase& db, const std::string& code, const std::string& passwordHash,
                             const std::string& nombre, int sessionSeconds) {
  checkInvitationCode(code);
  LoginResult result;
  db.transaction([&] {
    // One statement both tests and claims the invitation, so two requests with the same code
    // cannot both get a row. Unknown, used and expired codes all return nothing and share one
    // error.
    const Json rows = db.select(
        "UPDATE invitations SET accepted_at = now()"
        " WHERE token_hash = $1 AND accepted_at IS NULL AND expires_at > now()"
        " RETURNING optica_id, email, role",
        Json::array({bytes(tokenHash(code))}));
    if (rows.empty()) throw HubError(400, kTextBadInvitation);
    // The e-mail comes from the invitation, not from the request, so a code cannot open an account
    // for another address.
    result.account = Account{newUuid(), rows[0]["email"], nombre};
    try {
      db.transaction([&] {
        db.execute("INSERT INTO accounts (id, email, nombre, password_hash) VALUES ($1, $2, $3, $4)",
                   Json::array({result.account.id, result.account.email, nombre, passwordHash}));
      });
    } catch (const storage::PostgresError& e) {
      // inviteMember found no account for this e-mail, so a duplicate means one was created since.
      // The throw also leaves the outer transaction, which undoes accepted_at and leaves the code
      // unused.
      if (e.uniqueViolation()) throw HubError(400, "Ya existe una cuenta con ese correo.");
      throw;
    }
    // Needs the account row first, as does the session below; both refer to the new id.
    db.execute("INSERT INTO memberships (account_id, optica_id, role) VALUES ($1, $2, $3)",
               Json::array({result.account.id, rows[0]["optica_id"], rows[0]["role"]}));
    result.token = openSession(db, result.account.id, sessionSeconds);
  });
  return result;
}

std::string passwordHashOf(storage::PostgresDatabase& db, const std::string& accountId) {
  const Json rows = db.select("SELECT password_hash FROM accounts WHERE id = $1", Json::array({accountId}));
  // An account that is gone gives the same answer as a wrong password.
  if (rows.empty()) throw HubError(400, kTextWrongPassword);
  return rows[0]["password_hash"].get<std::string>();
}

void replacePassword(storage::PostgresDatabase& db, const Account& account, const std::string& keptToken,
                     const std::string& currentHash, const std::string& nextHash) {
  db.transaction([&] {
    // Two changes at once (or a reset meanwhile): only the one that saw the stored hash
    // wins; the other's "current password" is no longer current.
    const auto changed = db.execute("UPDATE accounts SET password_hash = $3 WHERE id = $1 AND password_hash = $2",
                                    Json::array({account.id, currentHash, nextHash}));
    // Zero rows means that the stored hash is no longer currentHash or the account is gone.
    // Throwing here comes before any session is revoked.
    if (changed.rowsAffected != 1) throw HubError(400, kTextWrongPassword);
    // Whoever knew the old password keeps no session; the counter that changed it stays.
    db.execute(
        "UPDATE sessions SET revoked_at = now() WHERE account_id = $1 AND revoked_at IS NULL AND token_hash <> $2",
        Json::array({account.id, bytes(tokenHash(keptToken))}));
  });
}

void resetPassword(storage::PostgresDatabase& db, const std::string& email, const std::string& passwordHash) {
  // An unknown e-mail throws here, before a transaction is opened.
  const Account account = accountByEmail(db, email);
  db.transaction([&] {
    // Unlike replacePassword, this does not compare the stored hash. A change already verified
    // against the old hash then matches no row in replacePassword and fails.
    db.execute("UPDATE accounts SET password_hash = $2, failed_logins = 0, locked_until = NULL WHERE id = $1",
               Json::array({account.id, passwordHash}));
    revokeSessions(db, account.id);
  });
}

int revokeSessions(storage::PostgresDatabase& db, const std::string& accountId) {
  // Rows revoked earlier are skipped, which preserves their first revocation time; calling this
  // twice in a row returns 0 the second time.
  return static_cast<int>(
      db.execute("UPDATE sessions SET revoked_at = now() WHERE account_id = $1 AND revoked_at IS NULL",
                 Json::array({accountId}))
          .rowsAffected);
}

void setAccountDisabled(storage::PostgresDatabase& db, const std::string& email, bool disabled) {
  const Account account = accountByEmail(db, email);
  db.transaction([&] {
    // Disabling again keeps the first disabled_at through COALESCE. With $2 = 0 the CASE has no
    // ELSE and yields NULL, which enables the account.
    db.execute(
        "UPDATE accounts SET disabled_at = CASE WHEN $2 = 1 THEN COALESCE(disabled_at, now()) END WHERE id = $1",
        Json::array({account.id, disabled ? 1 : 0}));
    // Enabling does not bring revoked sessions back; the person has to sign in again.
    if (disabled) revokeSessions(db, account.id);
  });
}

}  // namespace zelmora::hub
