// The connection pool of the service.
#include "hub/database_pool.h"

#include "storage/postgres_migrations.h"

#include <stdexcept>

namespace zelmora::hub {
namespace {

// Per thread: leases held, and whether the thread is inside a NoConnections scope.
thread_local std::size_t leasesHeld = 0;
thread_local bool withoutConnections = false;

}  // namespace

DatabasePool::Lease::Lease(DatabasePool& pool, std::unique_ptr<storage::PostgresDatabase> db)
    : pool_(&pool), db_(std::move(db)) {
  if (db_) ++leasesHeld;
}

DatabasePool::Lease::~Lease() {
  if (!db_) return;
  --leasesHeld;
  pool_->giveBack(std::move(db_));
}

DatabasePool::NoConnections::NoConnections() {
  if (leasesHeld != 0) throw std::logic_error("a password hash would hold a database connection");
  withoutConnections = true;
}

DatabasePool::NoConnections::~NoConnections() { withoutConnections = false; }

DatabasePool::DatabasePool(std::string url, std::size_t size) : url_(std::move(url)), size_(size ? size : 1) {}

DatabasePool::Lease DatabasePool::acquire() {
  if (withoutConnections) throw std::logic_error("a database connection borrowed during a password hash");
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
