// The owner's elevation grants of an óptica, kept in PostgreSQL (zelmora_hub.
// elevation_grants) so that every thread and process of the service honours the same
// ones: a grant made through one process opens owner-only work on another, `bloquear`
// on any of them ends it everywhere, and a grant ends with the session that made it
// (sign-out, expiry).
//
// A call of the shop's operations sees only the grant its request names: `load` reads
// the one matching the request's elevation token (by its SHA-256; the token itself is
// never stored) while the making session is live; `save` records what the call changed:
// grants it added (bound to the request's session) and grants it ended.
// Thread-safety: none of its own; each call uses the handle it is given. Statements
// only, no session state: it holds behind a pooler in transaction mode.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "services/local.h"
#include "storage/postgres_database.h"

namespace zelmora::hub {

using Grants = std::map<std::string, services::ElevationGrant>;

Grants loadGrants(storage::PostgresDatabase& db, const std::string& opticaId,
                  const std::optional<std::string>& elevationToken);

// `sessionToken`: the bearer token of the request's session.
void saveGrants(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& sessionToken,
                const Grants& before, const Grants& after);

// Ends every grant the session made (sign-out).
void endGrantsOfSession(storage::PostgresDatabase& db, const std::string& sessionToken);

// Deletes grants that expired more than a minute before `nowMs` (the slack covers the
// clocks of several processes); the number deleted. A grant's session ending deletes
// it with the session; this is for grants nobody names again.
int pruneEndedGrants(storage::PostgresDatabase& db, std::int64_t nowMs);

// Milliseconds since the epoch, the clock the shop's grants are written in.
std::int64_t grantClockMs();

}  // namespace zelmora::hub
