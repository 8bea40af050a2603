// The service's own endpoints for people: an óptica's members, invitations, a password
// change and "sign out everywhere". Kept apart from the request path of
// hub_server_native.cpp, which calls these once the session is known.
//
//   POST   /auth/invitacion {codigo, password, nombre}   no session: accepts an
//          invitation, answers as a sign-in does ({token, activeOpticaId})
//   POST   /auth/password {actual, nueva}       204; the account's other sessions end
//   POST   /auth/logout-all                     204; every session of the account ends
//   GET    /opticas/current/miembros            the active óptica's members (any member)
//   POST   /opticas/current/miembros {email, rol}          owners only (hub/members.h)
//   PATCH  /opticas/current/miembros/:accountId {rol}      owners only
//   DELETE /opticas/current/miembros/:accountId            owners only, never the last
// The óptica is the request's X-Optica-Id, checked as every other óptica request is
// (tenancy.h). Answers: the status and the record the server wraps as {"data": ...}.
// Errors: HubError.
#pragma once

#include <optional>
#include <string>

#include "hub/accounts.h"
#include "hub/database_pool.h"
#include "hub/sign_in.h"
#include "storage/postgres_database.h"

namespace zelmora::hub {

struct AccountAnswer {
  int status = 200;
  storage::Json payload;  // ignored for 204
};

struct AccountRequest {
  const std::string& method;
  const std::string& path;
  const storage::Json& body;
  const std::string& opticaId;  // X-Optica-Id
  const std::string& token;     // the session's own bearer token
  int sessionSeconds;
};

// The two requests that hash a password, POST /auth/invitacion (no session) and POST
// /auth/password; none for any other request. The hash runs inside `gate` holding no
// connection: one is borrowed from `pool` only before it (the session and the stored
// hash) and after it (the write), so a flood of these never holds the pool.
std::optional<AccountAnswer> passwordRoute(DatabasePool& pool, PasswordGate& gate, const AccountRequest& request);

// True for the paths of the óptica's members above (they need a session and an óptica).
bool isMembersPath(const std::string& path);

// The other endpoints above (they need a session); none for any other request. Leaves
// `db` in the service's schema.
std::optional<AccountAnswer> accountRoute(storage::PostgresDatabase& db, const Account& account,
                                          const AccountRequest& request);

}  // namespace zelmora::hub
