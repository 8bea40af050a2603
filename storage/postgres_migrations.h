// The migration lists of PostgreSQL, one per kind of schema, and their runner.
//
// Owns: two released lists, checksummed like the SQLite shop list (migrations.h) and
//   with the same rules: texts never change once released, a change is a new entry.
//   - `postgresShopMigrations`: the tables of one óptica, the same tables and columns
//     as the local shop database after all its SQLite migrations, in one schema per
//     óptica. Its versions are its own (the SQLite history is not replayed: a new
//     schema never held an older layout).
//   - `hubMigrations`: the service's own schema (accounts, sessions, ópticas,
//     memberships, remembered write answers).
// The runner is the SQLite one's logic (migration_steps.h) with PostgreSQL bookkeeping:
//   `_schema_migrations` inside the schema the handle uses (useSchema), BYTEA checksums,
//   and a table lock held by the entry's transaction, so two processes migrating the
//   same schema apply each entry once.
// Needs: the pg_trgm extension in schema `public` (hubMigrations creates it; the shop
//   schema's search indexes use its operator class).
#pragma once

#include <string>
#include <vector>

#include "storage/migration_runner.h"
#include "storage/migrations.h"
#include "storage/postgres_database.h"

namespace zelmora::storage {

// The schema of the service's own tables.
inline constexpr const char* kHubSchema = "zelmora_hub";

const std::vector<Migration>& postgresShopMigrations();
const std::vector<Migration>& hubMigrations();

// As applyMigrations / inspectMigrations, for the schema `db` uses now.
MigrationOutcome applyMigrations(PostgresDatabase& db, const std::vector<Migration>& list);
MigrationStatus inspectMigrations(PostgresDatabase& db, const std::vector<Migration>& list);

// Creates `schema` when missing, points `db` at it and applies `list`.
// REQUIRES: `schema` a plain lower-case identifier ([a-z_][a-z0-9_]*), checked here.
MigrationOutcome migrateSchema(PostgresDatabase& db, const std::string& schema,
                               const std::vector<Migration>& list);

}  // namespace zelmora::storage
