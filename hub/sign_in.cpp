#include "hub/sign_in.h"

#include <algorithm>
#include <optional>

#include "hub/credentials.h"

namespace zelmora::hub {
namespace {

using storage::Json;

Json bucketOf(const std::string& name) {
  const auto digest = tokenHash(name);
  return Json::binary(std::vector<std::uint8_t>(digest.begin(), digest.end()));
}

Json bytes(const std::vector<unsigned char>& data) {
  return Json::binary(std::vector<std::uint8_t>(data.begin(), data.end()));
}

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool PasswordGate::run(const std::function<void()>& work) {
  {
    std::unique_lock lock(mutex_);
    if (running_ >= concurrent_ && queued_ >= waiting_) return false;
    ++queued_;
    freed_.wait(lock, [&] { return running_ < concurrent_; });
    --queued_;
    ++running_;
  }
  struct Leave {
    PasswordGate& gate;
    ~Leave() {
      std::lock_guard lock(gate.mutex_);
      --gate.running_;
      gate.freed_.notify_one();
    }
  } leave{*this};
  // Hashing holds 64 MiB for a while: never a database connection with it.
  const DatabasePool::NoConnections noConnections;
  work();
  return true;
}

std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  if (forwardedFor.empty() || std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end()) {
    return peer;
  }
  // The proxy appends the address it saw last; what comes before came from the client.
  const auto comma = forwardedFor.rfind(',');
  const std::string last = trimmed(comma == std::string::npos ? forwardedFor : forwardedFor.substr(comma + 1));
  return last.empty() ? peer : last;
}

LoginResult signIn(DatabasePool& pool, PasswordGate& gate, const SignInLimits& limits, const std::string& rawEmail,
                   const std::string& password, const std::string& address, int sessionSeconds) {
  const std::string email = normalizedEmail(rawEmail);
  if (email.empty() || password.empty()) throw HubError(400, kTextMissingLogin);
  const Json addressBucket = bucketOf("address\n" + address);
  const Json pairBucket = bucketOf("pair\n" + email + "\n" + address);

  // 1. Throttle and account, on a connection given back before hashing.
  std::optional<Account> account;
  std::string hash;
  {
    auto db = pool.acquire();
    const Json blocked = db->select(
        "SELECT 1 AS b FROM login_throttle WHERE bucket IN ($1, $2) AND blocked_until > now()",
        Json::array({addressBucket, pairBucket}));
    if (!blocked.empty()) throw HubError(429, kTextLocked);
    // A disabled account is looked up as an unknown e-mail: the same one verification,
    // the same buckets counted, the same answer.
    const Json rows = db->select(
        "SELECT id, email, nombre, password_hash FROM accounts WHERE email = $1 AND disabled_at IS NULL",
        Json::array({email}));
    if (!rows.empty()) {
      account = Account{rows[0]["id"].get<std::string>(), rows[0]["email"].get<std::string>(),
                        rows[0]["nombre"].get<std::string>()};
      hash = rows[0]["password_hash"].get<std::string>();
    }
  }
  // 2. One verification either way (an unknown e-mail costs the same), a bounded few at once.
  bool good = false;
  if (!gate.run([&] { good = account ? verifyPassword(hash, password) : (verifyDummyPassword(password), false); })) {
    throw HubError(503, kTextSignInBusy);
  }
  auto db = pool.acquire();
  if (!good) {
    // Each bucket counted in one statement (concurrent failures cannot overwrite each
    // other); a window that has run out starts again.
    db->execute(
        "INSERT INTO login_throttle (bucket, failures, window_start) VALUES ($1, 1, now())"
        " ON CONFLICT (bucket) DO UPDATE SET"
        "  failures = CASE WHEN login_throttle.window_start < now() - make_interval(secs => $3) THEN 1"
        "    ELSE login_throttle.failures + 1 END,"
        "  window_start = CASE WHEN login_throttle.window_start < now() - make_interval(secs => $3) THEN now()"
        "    ELSE login_throttle.window_start END,"
        "  blocked_until = CASE WHEN login_throttle.window_start >= now() - make_interval(secs => $3)"
        "    AND login_throttle.failures + 1 >= $2 THEN login_throttle.window_start + make_interval(secs => $3)"
        "    ELSE login_throttle.blocked_until END",
        Json::array({addressBucket, limits.perAddress, limits.windowSeconds}));
    db->execute(
        "INSERT INTO login_throttle (bucket, failures, window_start) VALUES ($1, 1, now())"
        " ON CONFLICT (bucket) DO UPDATE SET failures = login_throttle.failures + 1, window_start = now(),"
        "  blocked_until = CASE WHEN login_throttle.failures + 1 >= $2"
        "    THEN now() + make_interval(secs => LEAST($3, power(2, login_throttle.failures + 1 - $2)))"
        "    ELSE login_throttle.blocked_until END",
        Json::array({pairBucket, limits.perPair, limits.maxPairBlockSeconds}));
    throw HubError(401, kTextBadLogin);
  }
  LoginResult result{*account, newSessionToken()};
  db->transaction([&] {
    db->execute("DELETE FROM login_throttle WHERE bucket = $1", Json::array({pairBucket}));
    // Only while the account is as it was checked: one disabled, or whose password was
    // changed or reset, while its hash was being verified gets no session.
    const auto opened = db->execute(
        "INSERT INTO sessions (token_hash, account_id, expires_at)"
        " SELECT $1, id, now() + make_interval(secs => $3) FROM accounts"
        " WHERE id = $2 AND disabled_at IS NULL AND password_hash = $4",
        Json::array({bytes(tokenHash(result.token)), result.account.id, sessionSeconds, hash}));
    if (opened.rowsAffected != 1) throw HubError(401, kTextBadLogin);
  });
  pruneThrottle(*db, limits.windowSeconds);
  return result;
}

int pruneThrottle(storage::PostgresDatabase& db, int windowSeconds) {
  return static_cast<int>(
      db.execute("DELETE FROM zelmora_hub.login_throttle WHERE window_start < now() - make_interval(secs => $1)"
                 " AND (blocked_until IS NULL OR blocked_until < now())",
                 Json::array({windowSeconds * 2}))
          .rowsAffected);
}

}  // namespace zelmora::hub
