// Members, invitations, password change and sign-out everywhere over HTTP.
#include "hub/account_routes.h"

#include "hub/credentials.h"
#include "hub/members.h"
#include "hub/request_log.h"
#include "hub/tenancy.h"
#include "storage/postgres_migrations.h"

namespace zelmora::hub {
namespace {

using storage::Json;

// Turns HTTP requests about passwords, sessions and members into calls on the account and member
// functions, and wraps what they return in a status and payload. passwordRoute borrows its own
// connections around the gated hash, while accountRoute works on a connection and an account its
// caller already holds. Both return nullopt for a request they do not recognise and throw HubError
// to refuse one. Body fields go through one helper that yields an empty string for a missing or
// non-string value, so a malformed body raises no JSON error here.
std::string text(const Json& body, const char* key) {
  if (!body.is_object()) return {};
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

constexpr const char* kMembers = "/opticas/current/miembros";

}  // namespace

std::optional<AccountAnswer> passwordRoute(DatabasePool& pool, PasswordGate& gate, const AccountRequest& r) {
  if (r.method != "POST") return std::nullopt;
  if (r.path == "/auth/invitacion") {
    const std::string code = text(r.body, "codigo"), password = text(r.body, "password");
    // Both checks come before the gate, so a malformed code or password is refused without using a
    // hashing turn.
    checkInvitationCode(code);
    checkNewPassword(password);
    std::string hash;
    if (!gate.run([&] { hash = hashPassword(password); })) throw HubError(503, kTextSignInBusy);
    auto db = pool.acquire();
    const LoginResult result = acceptInvitation(*db, code, hash, text(r.body, "nombre"), r.sessionSeconds);
    noteRequestAccount(result.account.id);
    Json payload{{"token", result.token}};
    const Json opticas = listOpticas(*db, result.account);
    // An account with no óptica gets no activeOpticaId key at all, rather than an empty one.
    if (!opticas.empty()) payload["activeOpticaId"] = opticas[0]["id"];
    return AccountAnswer{200, payload};
  }
  if (r.path == "/auth/password") {
    Account account;
    std::string storedHash;
    {
      // The inner block returns the connection before the gate is entered; account and storedHash
      // are copies that outlive it.
      auto db = pool.acquire();
      const std::optional<Account> found = authenticate(*db, r.token);
      if (!found) throw HubError(401, kTextNoSession);
      account = *found;
      noteRequestAccount(account.id);
      storedHash = passwordHashOf(*db, account.id);
    }
    const std::string next = text(r.body, "nueva");
    checkNewPassword(next);
    bool current = false;
    std::string nextHash;
    // Verifying and hashing share one turn in the gate, and the new hash is computed only when the
    // current password matched.
    const bool ran = gate.run([&] {
      current = verifyPassword(storedHash, text(r.body, "actual"));
      if (current) nextHash = hashPassword(next);
    });
    if (!ran) throw HubError(503, kTextSignInBusy);
    if (!current) throw HubError(400, kTextWrongPassword);
    auto db = pool.acquire();
    // The stored hash was read on an earlier borrow and the row may have changed since, so the
    // hash that was actually verified is passed along with the new one.
    replacePassword(*db, account, r.token, storedHash, nextHash);
    return AccountAnswer{204, nullptr};
  }
  return std::nullopt;
}

bool isMembersPath(const std::string& path) {
  const std::string prefix = kMembers;
  return path == prefix || path.rfind(prefix + "/", 0) == 0;
}

std::optional<AccountAnswer> accountRoute(storage::PostgresDatabase& db, const Account& account,
                                          const AccountRequest& r) {
  if (r.method == "POST" && r.path == "/auth/logout-all") {
    revokeSessions(db, account.id);
    return AccountAnswer{204, nullptr};
  }
  const std::string prefix = std::string(kMembers);
  if (!isMembersPath(r.path)) return std::nullopt;
  // "/opticas/current/miembros/abc" gives "abc"; the bare path and one ending in "/" both give an
  // empty id, which means the whole list.
  const std::string memberId = r.path.size() > prefix.size() ? r.path.substr(prefix.size() + 1) : std::string();
  if (memberId.find('/') != std::string::npos) return std::nullopt;

  // The same membership check as every óptica request; the rest is the service's schema.
  const OpticaAccess access = enterOptica(db, account, r.opticaId);
  noteRequestOptica(access.id);
  db.useSchema(storage::kHubSchema);
  if (r.method == "GET" && memberId.empty()) return AccountAnswer{200, listMembers(db, access.id)};
  // Placed after the list, which any member may read; everything below needs the owner role, so
  // another member gets 403 even for a method that has no route.
  if (access.role != kRoleOwner) throw HubError(403, kTextOwnersOnly);
  if (r.method == "POST" && memberId.empty()) {
    return AccountAnswer{201, inviteMember(db, access.id, account.id, text(r.body, "email"), text(r.body, "rol"))};
  }
  if (r.method == "PATCH" && !memberId.empty()) {
    setMemberRole(db, access.id, memberId, text(r.body, "rol"));
    return AccountAnswer{200, listMembers(db, access.id)};
  }
  if (r.method == "DELETE" && !memberId.empty()) {
    removeMember(db, access.id, memberId);
    return AccountAnswer{200, listMembers(db, access.id)};
  }
  return std::nullopt;
}

}  // namespace zelmora::hub
