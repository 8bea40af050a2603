#include "storage/testing/shop_fixture.h"

#include "storage/migration_runner.h"
#include "storage/shop_database.h"

namespace zelmora::storage::testing {

namespace {

// Applying every migration costs a few hundred milliseconds of fsyncs; tests make many
// fresh databases, so the first one is migrated once per process and then copied.
const std::filesystem::path& migratedTemplate() {
  static TempDir holder;  // removed when the test process exits
  static const std::filesystem::path file = [] {
    openShopDatabase(holder.path());
    return holder.file("optica.db");
  }();
  return file;
}

}  // namespace

std::unique_ptr<Database> freshShopDatabase(const TempDir& dir) {
  std::filesystem::copy_file(migratedTemplate(), dir.file("optica.db"),
                             std::filesystem::copy_options::overwrite_existing);
  // Opening through the real start-up path also checks the copy's bookkeeping.
  return openShopDatabase(dir.path());
}

std::unique_ptr<Database> openUnmigrated(const TempDir& dir, const std::string& name) {
  return Database::openFile(dir.file(name));
}

std::vector<Migration> migrationsUpTo(std::int64_t version) {
  std::vector<Migration> list;
  for (const auto& m : shopMigrations()) {
    if (m.version <= version) list.push_back(m);
  }
  return list;
}

void migrateUpTo(Database& db, std::int64_t version) { applyMigrations(db, migrationsUpTo(version)); }

}  // namespace zelmora::storage::testing
