// The purge timer.
#include "hub/session_purge.h"

#include <chrono>

#include "hub/elevation_grants.h"
#include "hub/request_log.h"
#include "storage/postgres_migrations.h"

namespace zelmora::hub {

// The four deletions share one transaction, so a failure in a later one also undoes the earlier
// ones, and no counts are returned.
PurgeCounts purgeExpired(storage::PostgresDatabase& db, int throttleWindowSeconds) {
  PurgeCounts counts;
  db.transaction([&] {
    counts.sessions = static_cast<int>(
        db.execute("DELETE FROM zelmora_hub.sessions WHERE expires_at <= now() OR revoked_at IS NOT NULL")
            .rowsAffected);
    counts.invitations = static_cast<int>(
        db.execute("DELETE FROM zelmora_hub.invitations WHERE expires_at <= now() OR accepted_at IS NOT NULL")
            .rowsAffected);
    counts.grants = pruneEndedGrants(db, grantClockMs());
    counts.throttle = pruneThrottle(db, throttleWindowSeconds);
  });
  return counts;
}

std::string describePurge(const PurgeCounts& c) {
  return std::to_string(c.sessions) + " sesiones, " + std::to_string(c.invitations) + " invitaciones, " +
         std::to_string(c.grants) + " permisos de dueño y " + std::to_string(c.throttle) +
         " registros de intentos de ingreso";
}

SessionPurge::SessionPurge(std::string url, std::chrono::milliseconds period, std::ostream* log)
    : url_(std::move(url)), log_(log) {
  if (period.count() <= 0) return;
  thread_ = std::thread([this, period] {
    std::unique_lock lock(mutex_);
    // The wait returns true only once stopping_ is set: a period that runs out purges once, a
    // spurious wake-up purges nothing.
    while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
      // The lock is given back during the database work, so the destructor can set stopping_
      // meanwhile; the next wait sees it before sleeping.
      lock.unlock();
      try {
        auto db = storage::PostgresDatabase::open(url_);
        db->useSchema(storage::kHubSchema);
        logLine(log_, "limpieza: borrados " + describePurge(purgeExpired(*db)));
      } catch (const std::exception& e) {
        // The loop goes on after a failure and opens a new connection one period later. An
        // exception leaving the thread would end the process.
        logLine(log_, std::string("limpieza de sesiones: ") + e.what());
      }
      lock.lock();
    }
  });
}

SessionPurge::~SessionPurge() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Waits for a purge under way. With a zero or negative period no thread was started.
  if (thread_.joinable()) thread_.join();
}

}  // namespace zelmora::hub
