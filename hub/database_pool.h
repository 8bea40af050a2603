// A fixed set of PostgreSQL connections shared by the service's request threads.
//
// `acquire` lends one handle for the length of a request (the Lease gives it back);
// when all are lent it waits. Before a handle is lent again its connection is checked
// (without a round trip: storage's idleConnectionAlive) and replaced when the server
// closed it meanwhile, so a restarted database costs the requests in flight, not the
// next ones. Each lent handle starts in the service's own schema.
// Slow work without a connection: a thread inside a `NoConnections` scope (a password
// hash, hub/sign_in.h) may not borrow one, and may not enter it holding one; either is
// a programming error (std::logic_error), so the rule that a flood of hashes never holds
// connections cannot be broken quietly by a later change of a request path.
// Thread-safety: every method is safe from any thread.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "storage/postgres_database.h"

namespace zelmora::hub {

class DatabasePool {
 public:
  DatabasePool(std::string url, std::size_t size);

  class Lease {
   public:
    Lease(DatabasePool& pool, std::unique_ptr<storage::PostgresDatabase> db);
    Lease(Lease&& other) noexcept = default;  // the moved-from lease holds nothing
    ~Lease();
    storage::PostgresDatabase& operator*() { return *db_; }
    storage::PostgresDatabase* operator->() { return db_.get(); }

   private:
    DatabasePool* pool_;
    std::unique_ptr<storage::PostgresDatabase> db_;
  };

  // A scope of the calling thread that holds no connection and borrows none.
  class NoConnections {
   public:
    NoConnections();
    ~NoConnections();
    NoConnections(const NoConnections&) = delete;
    NoConnections& operator=(const NoConnections&) = delete;
  };

  Lease acquire();
  const std::string& url() const noexcept { return url_; }
  // Handles lent now, and the most there may be (for the metrics).
  std::size_t inUse() {
    std::lock_guard lock(mutex_);
    return lent_;
  }
  std::size_t size() const noexcept { return size_; }

 private:
  void giveBack(std::unique_ptr<storage::PostgresDatabase> db);

  std::string url_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<storage::PostgresDatabase>> idle_;
  std::size_t lent_ = 0;
  std::size_t size_;
};

}  // namespace zelmora::hub
