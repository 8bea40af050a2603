/*
 * Carries elevation grants between their table and the small in-memory map that one call works on.
 * loadGrants fills the map with at most the one grant the request names; after the call,
 * saveGrants compares the map before and after and writes just the difference. Tokens are map keys
 * in memory but reach the database only as SHA-256 digests. Grant expiry is in milliseconds of the
 * process clock, while session expiry is judged by the database's now().
 */
#include "hub/elevation_grants.h"

#include <chrono>
#include <cstdint>

#include "hub/credentials.h"

namespace zelmora::hub {
namespace {

using storage::Json;

Json hashOf(const std::string& token) {
  const auto digest = tokenHash(token);
  return Json::binary(std::vector<std::uint8_t>(digest.begin(), digest.end()));
}

}  // namespace

Grants loadGrants(storage::PostgresDatabase& db, const std::string& opticaId,
                  const std::optional<std::string>& elevationToken) {
  Grants grants;
  // An absent, empty or overlong token gives an empty map without a query.
  if (!elevationToken || elevationToken->empty() || elevationToken->size() > 200) return grants;
  const Json rows = db.select(
      "SELECT g.staff_id, g.expires_at_ms FROM zelmora_hub.elevation_grants g"
      " JOIN zelmora_hub.sessions s ON s.token_hash = g.session_hash"
      " WHERE g.token_hash = $1 AND g.optica_id = $2 AND s.revoked_at IS NULL AND s.expires_at > now()",
      Json::array({hashOf(*elevationToken), opticaId}));
  if (!rows.empty()) {
    // The grant's own expiry is not tested by the query; it travels in the grant.
    grants[*elevationToken] =
        services::ElevationGrant{rows[0]["staff_id"].get<std::string>(), rows[0]["expires_at_ms"].get<std::int64_t>()};
  }
  return grants;
}

void saveGrants(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& sessionToken,
                const Grants& before, const Grants& after) {
  // Only keys are compared, so a grant in both maps is never rewritten. `before` must be the
  // loaded map: a token missing from it cannot be deleted here.
  for (const auto& [token, grant] : before) {
    if (after.count(token) == 0) {
      db.execute("DELETE FROM zelmora_hub.elevation_grants WHERE token_hash = $1", Json::array({hashOf(token)}));
    }
  }
  bool added = false;
  for (const auto& [token, grant] : after) {
    if (before.count(token) != 0) continue;
    db.execute(
        "INSERT INTO zelmora_hub.elevation_grants (token_hash, optica_id, session_hash, staff_id, expires_at_ms)"
        " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (token_hash) DO NOTHING",
        Json::array({hashOf(token), opticaId, hashOf(sessionToken), grant.staffId, grant.expiresAtMs}));
    added = true;
  }
  // Ended grants are dropped when next seen; those nobody names again go here and in the
  // purge (hub/session_purge.h).
  if (added) pruneEndedGrants(db, grantClockMs());
}

std::int64_t grantClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int pruneEndedGrants(storage::PostgresDatabase& db, std::int64_t nowMs) {
  return static_cast<int>(
      db.execute("DELETE FROM zelmora_hub.elevation_grants WHERE expires_at_ms < $1", Json::array({nowMs - 60000}))
          .rowsAffected);
}

void endGrantsOfSession(storage::PostgresDatabase& db, const std::string& sessionToken) {
  db.execute("DELETE FROM zelmora_hub.elevation_grants WHERE session_hash = $1", Json::array({hashOf(sessionToken)}));
}

}  // namespace zelmora::hub
