// Sign-in on the open internet: throttled per client address and per (e-mail, address),
// with a bounded number of password hashes at once.
//
// Throttle (table zelmora_hub.login_throttle, keyed by a SHA-256 of the bucket's name):
//   - per client address: after `perAddress` failures within `windowSeconds`, every
//     sign-in from that address answers 429 until the window ends, whatever e-mail it
//     names: password spraying across e-mails has a limit;
//   - per e-mail and address: after `perPair` failures in a row, 429 for 2, 4, 8 …
//     seconds (at most `maxPairBlockSeconds`) without looking at the password.
//   A stranger's failures never lock the owner out from the owner's own address (no
//   account-wide lock), and an unknown e-mail is counted, refused and timed exactly as
//   a wrong password of a known one (same buckets, same answer, one verification), so
//   neither answers nor lock-outs tell which e-mails exist. A disabled account
//   (hub/members.h) is looked up as an unknown e-mail, with the same timing; the
//   throttle applies alike to every account, owners and members.
// Hashing: at most `concurrentHashes` verifications run at once (Argon2id takes 64 MiB
//   each), never holding a database connection; past `waitingHashes` waiting, a
//   sign-in answers 503 at once instead of queueing: a flood of sign-ins cannot starve
//   other requests of connections or memory. Accepting an invitation and changing a
//   password (hub/account_routes.h) hash too and pass the same gate, borrowing their
//   connection only once inside it.
// Behind a reverse proxy the client address is the proxy's: `clientAddress` takes the
//   last X-Forwarded-For entry only when the peer is one of the trusted proxies.
// Thread-safety: PasswordGate is safe from any thread; signIn borrows pool connections.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "hub/accounts.h"
#include "hub/database_pool.h"

namespace zelmora::hub {

inline constexpr const char* kTextSignInBusy =
    "Hay demasiados inicios de sesión en este momento. Intenta de nuevo en unos segundos.";

struct SignInLimits {
  int perAddress = 30;
  int perPair = 5;
  int windowSeconds = 900;
  int maxPairBlockSeconds = 900;
  std::size_t concurrentHashes = 2;
  std::size_t waitingHashes = 16;
};

class PasswordGate {
 public:
  PasswordGate(std::size_t concurrent, std::size_t waiting) : concurrent_(concurrent ? concurrent : 1), waiting_(waiting) {}
  // Runs `work` when a place is free; false (without running it) when too many wait.
  bool run(const std::function<void()>& work);

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t running_ = 0, queued_ = 0;
  const std::size_t concurrent_, waiting_;
};

// Checks the password and opens a session lasting `sessionSeconds`. Throws HubError
// 400 (nothing given), 401 (wrong), 429 (throttled), 503 (too many at once).
LoginResult signIn(DatabasePool& pool, PasswordGate& gate, const SignInLimits& limits, const std::string& email,
                   const std::string& password, const std::string& address, int sessionSeconds);

// Deletes throttle rows of no further use: their window ended twice over and they
// pause nobody; the number deleted. Run after each successful sign-in and by the purge
// (hub/session_purge.h), so rows of addresses never seen again do not pile up.
int pruneThrottle(storage::PostgresDatabase& db, int windowSeconds);

// The client's address: `peer`, or the last X-Forwarded-For entry when `peer` is trusted.
std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<std::string>& trustedProxies);

}  // namespace zelmora::hub
