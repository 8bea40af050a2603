// Opening and checking the shop database "optica.db" in the data folder.
//
// `openShopDatabase` is what the program does at every start: open (creating the
// folder and the file when missing, foreign keys on) and apply every migration not yet
// recorded; any failure throws (DatabaseError / MigrationError) and the program must
// not start. `checkShopDatabase` changes nothing: it opens the file read-only and
// reports what the bookkeeping and SQLite's own checks say.
// Thread-safety: none; call from the thread that will own the handle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/migrations.h"

namespace zelmora::storage {

// REQUIRES: `list` strictly ascending (the default is the released list).
std::unique_ptr<Database> openShopDatabase(const std::filesystem::path& dataDir);
std::unique_ptr<Database> openShopDatabase(const std::filesystem::path& dataDir,
                                           const std::vector<Migration>& list);
// The same, telling `beforeUpgrade` (when given) just before migrations are applied to a
// database that already had some: bringing a large shop up to date can take seconds, and
// the window says so meanwhile. A new, empty database is not an upgrade.
std::unique_ptr<Database> openShopDatabase(const std::filesystem::path& dataDir,
                                           const std::function<void()>& beforeUpgrade);

struct ShopCheckReport {
  std::filesystem::path file;
  bool sound = false;                 // no problem found
  std::int64_t version = 0;           // highest recorded version
  std::int64_t latest = 0;            // highest version this program knows
  std::vector<std::int64_t> pending;  // not yet applied (applied at the next start; not a problem)
  std::vector<std::string> problems;  // Spanish, one line each
};

ShopCheckReport checkShopDatabase(const std::filesystem::path& dataDir);
ShopCheckReport checkShopDatabase(const std::filesystem::path& dataDir, const std::vector<Migration>& list);

}  // namespace zelmora::storage
