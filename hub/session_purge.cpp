// The purge timer.
#include "hub/session_purge.h"

#include <chrono>

#include "hub/members.h"
#include "hub/request_log.h"
#include "storage/postgres_migrations.h"

namespace zelmora::hub {

SessionPurge::SessionPurge(std::string url, int minutes, std::ostream* log) : url_(std::move(url)), log_(log) {
  if (minutes <= 0) return;
  thread_ = std::thread([this, minutes] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::minutes(minutes), [this] { return stopping_; })) {
      lock.unlock();
      try {
        auto db = storage::PostgresDatabase::open(url_);
        db->useSchema(storage::kHubSchema);
        const int n = purgeExpired(*db);
        logLine(log_, "sesiones vencidas borradas: " + std::to_string(n));
      } catch (const std::exception& e) {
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
  if (thread_.joinable()) thread_.join();
}

}  // namespace zelmora::hub
