// The shop database's migration list: the one definition of its tables.
//
// Owns: the migrations of "sqlite:optica.db", in version order (1, 2, ... with no
// gaps), each a script of statements run as one unit by the migration runner
// (migration_runner.h), which records the SHA-384 of each text in
// `_schema_migrations` and refuses a database whose recorded texts differ.
// Guarantees: the texts never change once released (each released text is pinned by
// its SHA-384 in released_migrations_test.cpp); a schema change is always a new entry at
// the end of the list.
// Thread-safety: the list is immutable after first use; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora::storage {

inline constexpr const char* kShopDatabaseUrl = "sqlite:optica.db";

// Forward only: the shop database has no down migrations.
enum class MigrationKind { Up };

struct Migration {
  std::int64_t version;
  std::string description;
  std::string sql;  // the statements, UTF-8; checksummed byte for byte
  MigrationKind kind = MigrationKind::Up;
};

// Versions 1 to latestShopVersion(), in order.
const std::vector<Migration>& shopMigrations();

// The highest version of the list.
std::int64_t latestShopVersion();

}  // namespace zelmora::storage
