// Test fixtures for code that works on the shop database (services, api, host tests).
//
//   TempDir dir;                                 // unique folder, removed at the end
//   auto db = freshShopDatabase(dir);            // optica.db at the latest version
//   auto old = openUnmigrated(dir, "v13.db");    // then:
//   migrateUpTo(*old, 13);                       // a database as version 13 left it
//
// Old-version fixtures are made by running the first N released migrations, never by
// hand-written files, so they are exactly what a shop's older program produced.
// Thread-safety: none (tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/migrations.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::storage::testing {

// `dir`/optica.db at the latest version, as a new install makes it (a copy of one
// migrated once per test process; replaces any optica.db already in `dir`).
std::unique_ptr<Database> freshShopDatabase(const TempDir& dir);

// Opens (creating) `dir`/`name` without applying any migration.
std::unique_ptr<Database> openUnmigrated(const TempDir& dir, const std::string& name = "optica.db");

// The released migrations with version <= `version`.
std::vector<Migration> migrationsUpTo(std::int64_t version);

// Applies the released migrations up to and including `version`.
void migrateUpTo(Database& db, std::int64_t version);

}  // namespace zelmora::storage::testing
