// The purge: rows of the service's schema that open or count nothing any more, deleted
// by `hub sessions purge` and on a timer inside `hub serve`, on a connection of its own
// (the request pool is never borrowed). Several processes may each run one: each
// deletion is one statement, and deleting a row twice is harmless.
//   - sessions that expired or were revoked (a deleted token is refused as an unknown
//     one; their elevation grants go with them);
//   - invitations accepted or past their date;
//   - elevation grants expired a minute ago and more (hub/elevation_grants.h);
//   - sign-in throttle rows whose window ended twice over and that pause nobody
//     (hub/sign_in.h).
// The last two were pruned only when a later request touched them; an address or a
// grant never seen again would otherwise stay for good.
// Thread-safety: SessionPurge is constructed and destroyed on one thread; the timer runs
// on its own. purgeExpired uses the handle it is given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "hub/sign_in.h"
#include "storage/postgres_database.h"

namespace zelmora::hub {

struct PurgeCounts {
  int sessions = 0;
  int invitations = 0;
  int grants = 0;
  int throttle = 0;
};

// One purge, in one transaction. `throttleWindowSeconds`: the sign-in throttle's window.
PurgeCounts purgeExpired(storage::PostgresDatabase& db, int throttleWindowSeconds = SignInLimits{}.windowSeconds);

// "3 sesiones, 1 invitaciones, 0 permisos de dueño y 5 registros de intentos de ingreso"
std::string describePurge(const PurgeCounts& counts);

class SessionPurge {
 public:
  // Purges every `period` (zero: never), the first time one period after the start.
  SessionPurge(std::string url, std::chrono::milliseconds period, std::ostream* log);
  ~SessionPurge();
  SessionPurge(const SessionPurge&) = delete;
  SessionPurge& operator=(const SessionPurge&) = delete;

 private:
  std::string url_;
  std::ostream* log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelmora::hub
