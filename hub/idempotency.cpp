// Remembered answers of writes.
#include "hub/idempotency.h"

#include <optional>

#include "hub/accounts.h"
#include "hub/credentials.h"
#include "storage/postgres_migrations.h"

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

StoredAnswer runOnce(storage::PostgresDatabase& db, const std::string& accountId, const std::string& key,
                     const std::string& requestText, const std::function<StoredAnswer()>& write, Scope scope) {
  if (key.empty() || key.size() > 200) throw HubError(400, "La clave de la operación no es válida.");
  const Json hash = hashOf(requestText);
  db.useSchema(storage::kHubSchema);
  db.execute("DELETE FROM idempotency_keys WHERE account_id = $1 AND created_at < now() - make_interval(hours => $2)",
             Json::array({accountId, kKeepHours}));
  // The claim: the stored answer when there is one, else the key is this request's.
  auto claim = [&]() -> std::optional<StoredAnswer> {
    db.useSchema(storage::kHubSchema);
    const Json lock = db.select("SELECT pg_try_advisory_xact_lock(hashtext($1), hashtext($2)) AS got",
                                Json::array({accountId, key}));
    if (lock[0]["got"] != 1) throw HubError(409, kTextKeyInUse);
    const auto claimed = db.execute(
        "INSERT INTO idempotency_keys (account_id, key, request_hash, status, body) VALUES ($1, $2, $3, 0, '')"
        " ON CONFLICT (account_id, key) DO NOTHING",
        Json::array({accountId, key, hash}));
    if (claimed.rowsAffected == 1) return std::nullopt;
    const Json rows = db.select(
        "SELECT request_hash, status, body, created_at < now() - make_interval(secs => $3) AS stale"
        " FROM idempotency_keys WHERE account_id = $1 AND key = $2",
        Json::array({accountId, key, kClaimLeaseSeconds}));
    if (!sameBytes(rows[0]["request_hash"], hash)) throw HubError(422, kTextKeyReused);
    if (rows[0]["status"].get<int>() != 0) {
      return StoredAnswer{rows[0]["status"].get<int>(), rows[0]["body"].get<std::string>()};
    }
    // A claim without an answer. In one transaction with its write it can only be one
    // kept apart (or before this rule) whose process is gone, since the lock was free.
    // Apart, its write may still run: taken over only once its lease ran out.
    if (scope == Scope::Apart && rows[0]["stale"] != 1) throw HubError(409, kTextKeyInUse);
    db.execute("UPDATE idempotency_keys SET created_at = now() WHERE account_id = $1 AND key = $2",
               Json::array({accountId, key}));
    return std::nullopt;
  };
  auto keep = [&](const StoredAnswer& answer) {
    db.useSchema(storage::kHubSchema);
    if (answer.status >= 200 && answer.status < 300) {
      db.execute("UPDATE idempotency_keys SET status = $3, body = $4 WHERE account_id = $1 AND key = $2",
                 Json::array({accountId, key, answer.status, answer.body}));
    } else {
      db.execute("DELETE FROM idempotency_keys WHERE account_id = $1 AND key = $2", Json::array({accountId, key}));
    }
  };

  StoredAnswer answer;
  if (scope == Scope::OneTransaction) {
    db.transaction([&] {
      if (auto stored = claim()) {
        answer = *stored;
        return;
      }
      answer = write();
      keep(answer);
    });
    return answer;
  }
  std::optional<StoredAnswer> stored;
  db.transaction([&] { stored = claim(); });
  if (stored) return *stored;
  try {
    answer = write();
  } catch (...) {
    keep(StoredAnswer{500, ""});  // nothing to remember: the key is free again
    throw;
  }
  keep(answer);
  return answer;
}

}  // namespace zelmora::hub
