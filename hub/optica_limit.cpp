/*
 * Counts the ópticas an account owns and refuses at the limit; the count is only as firm as the
 * lock taken before it.
 */
#include "hub/optica_limit.h"

#include <cstdint>

#include "hub/accounts.h"

namespace zelmora::hub {

std::string opticaLimitMessage(std::size_t limit) {
  return "Tu cuenta ya tiene el máximo de " + std::to_string(limit) + (limit == 1 ? " óptica." : " ópticas.");
}

void checkOpticaLimit(storage::PostgresDatabase& db, const std::string& accountId, std::size_t limit) {
  using storage::Json;
  // The lock lasts until the transaction ends, so a waiting creation counts the membership the
  // earlier one committed. Outside a transaction it would be released at once.
  if (db.inTransaction()) {
    db.select("SELECT pg_advisory_xact_lock(hashtext('opticas-de-cuenta'), hashtext($1)) AS locked",
              Json::array({accountId}));
  }
  const Json rows = db.select(
      "SELECT count(*) AS n FROM zelmora_hub.memberships WHERE account_id = $1 AND role = 'dueno'",
      Json::array({accountId}));
  if (rows[0]["n"].get<std::int64_t>() >= static_cast<std::int64_t>(limit)) {
    throw HubError(403, opticaLimitMessage(limit));
  }
}

}  // namespace zelmora::hub
