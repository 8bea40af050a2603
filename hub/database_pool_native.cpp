// The connection pool of the service.
#include "hub/database_pool.h"

#include "storage/postgres_migrations.h"

namespace zelmora::hub {

DatabasePool::DatabasePool(std::string url, std::size_t size) : url_(std::move(url)), size_(size ? size : 1) {}

DatabasePool::Lease DatabasePool::acquire() {
  std::unique_ptr<storage::PostgresDatabase> db;
  {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || lent_ < size_; });
    ++lent_;
    if (!idle_.empty()) {
      db = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  try {
    // Checked before use: a handle idle across a database restart is replaced here, not
    // discovered broken by the request it was lent to.
    if (db && !db->idleConnectionAlive()) db.reset();
    if (!db) db = storage::PostgresDatabase::open(url_);
    db->useSchema(storage::kHubSchema);
  } catch (...) {
    std::lock_guard lock(mutex_);
    --lent_;
    available_.notify_one();
    throw;
  }
  return Lease(*this, std::move(db));
}

void DatabasePool::giveBack(std::unique_ptr<storage::PostgresDatabase> db) {
  std::lock_guard lock(mutex_);
  --lent_;
  // A handle left inside a transaction (it cannot happen through `transaction`, but a
  // broken connection can) is dropped rather than lent again.
  if (db->healthy() && !db->inTransaction()) idle_.push_back(std::move(db));
  available_.notify_one();
}

}  // namespace zelmora::hub
