// Remembered answers of writes.
#include "hub/idempotency.h"

#include "hub/accounts.h"
#include "hub/credentials.h"

namespace zelmora::hub {
namespace {

using storage::Json;

Json hashOf(const std::string& text) {
  const auto digest = tokenHash(text);
  return Json::binary(std::vector<std::uint8_t>(digest.begin(), digest.end()));
}

bool sameBytes(const Json& stored, const Json& expected) {
  const auto& want = expected.get_binary();
  if (!stored.is_array() || stored.size() != want.size()) return false;
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (stored[i] != static_cast<int>(want[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<StoredAnswer> claimKey(storage::PostgresDatabase& db, const std::string& accountId,
                                     const std::string& key, const std::string& requestText) {
  if (key.empty() || key.size() > 200) throw HubError(400, "La clave de la operación no es válida.");
  const Json hash = hashOf(requestText);
  db.execute("DELETE FROM idempotency_keys WHERE account_id = $1 AND created_at < now() - make_interval(hours => $2)",
             Json::array({accountId, kKeepHours}));
  const auto claimed = db.execute(
      "INSERT INTO idempotency_keys (account_id, key, request_hash, status, body) VALUES ($1, $2, $3, 0, '')"
      " ON CONFLICT (account_id, key) DO NOTHING",
      Json::array({accountId, key, hash}));
  if (claimed.rowsAffected == 1) return std::nullopt;
  const Json rows = db.select("SELECT request_hash, status, body FROM idempotency_keys WHERE account_id = $1 AND key = $2",
                              Json::array({accountId, key}));
  if (rows.empty()) throw HubError(409, kTextKeyInUse);  // released a moment ago: the client retries
  if (!sameBytes(rows[0]["request_hash"], hash)) throw HubError(422, kTextKeyReused);
  if (rows[0]["status"].get<int>() == 0) throw HubError(409, kTextKeyInUse);
  return StoredAnswer{rows[0]["status"].get<int>(), rows[0]["body"].get<std::string>()};
}

void finishKey(storage::PostgresDatabase& db, const std::string& accountId, const std::string& key, int status,
               const std::string& body) {
  // Only a success applied something: every refusal left the shop as it was (its
  // transaction rolled back), and the client keeps an action's key after any failure,
  // since it cannot tell a refusal from a lost answer. A refusal kept under the key
  // would answer the same press with the old refusal after its cause was mended.
  const bool applied = status >= 200 && status < 300;
  if (applied) {
    db.execute("UPDATE idempotency_keys SET status = $3, body = $4 WHERE account_id = $1 AND key = $2",
               Json::array({accountId, key, status, body}));
  } else {
    db.execute("DELETE FROM idempotency_keys WHERE account_id = $1 AND key = $2", Json::array({accountId, key}));
  }
}

}  // namespace zelmora::hub
