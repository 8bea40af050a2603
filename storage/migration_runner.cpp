// The migration runner.
//
// States of one list entry in a database (one row of `_schema_migrations` at most):
//   absent    no row. `applyMigrations` applies it: BEGIN IMMEDIATE, run the whole text,
//             insert the row (success TRUE, checksum, execution_time -1), COMMIT.
//   applied   row with success TRUE and the checksum of the text. Right after the
//             commit the runner replaces execution_time -1 with the measured duration
//             in nanoseconds; a crash in between leaves -1, which means nothing.
//   partial   row with success FALSE. This runner never writes one (the entry and its
//             row commit together), but a database repaired by hand or written by
//             another tool may hold one. It refuses the database until a person has
//             checked the data and removed the row.
//   modified  row whose checksum differs from the text in the list: the code that
//             built this database's tables is not the code we have. Refused.
//   unknown   row whose version is not in the list: a newer program wrote this
//             database. Refused, so an older program never works on a newer schema.
// Every refusal is decided before the first entry is applied, so a refused database
// is left exactly as it was.
// The steps themselves are in migration_steps.h, shared with the PostgreSQL schemas of
// the multi-shop service; this file holds SQLite's bookkeeping.
#include "storage/migration_runner.h"

#include "storage/migration_steps.h"

namespace zelmora::storage {
namespace {

// The bookkeeping in a SQLite file. BEGIN IMMEDIATE takes the file's write lock, so an
// entry's transaction needs no lock of its own.
constexpr MigrationBookkeeping kSqliteBookkeeping = {
    R"sql(
CREATE TABLE IF NOT EXISTS _schema_migrations (
  version BIGINT PRIMARY KEY,
  description TEXT NOT NULL,
  installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  success BOOLEAN NOT NULL,
  checksum BLOB NOT NULL,
  execution_time BIGINT NOT NULL
)
)sql",
    "SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = '_schema_migrations'",
    "",
};

}  // namespace

MigrationStatus inspectMigrations(Database& db, const std::vector<Migration>& list) {
  return inspectMigrationsWith(db, list, kSqliteBookkeeping);
}

std::string refusalMessage(const MigrationStatus& status, std::int64_t* version) {
  using namespace migration_detail;
  auto report = [&](std::int64_t v, std::string message) {
    if (version != nullptr) *version = v;
    return message;
  };
  if (!status.partial.empty()) return report(status.partial.front(), partialMessage(status.partial.front()));
  if (!status.unknown.empty()) return report(status.unknown.front(), unknownMessage(status.unknown.front()));
  if (!status.modified.empty()) return report(status.modified.front(), modifiedMessage(status.modified.front()));
  return {};
}

MigrationOutcome applyMigrations(Database& db, const std::vector<Migration>& list) {
  return applyMigrationsWith(db, list, kSqliteBookkeeping);
}

}  // namespace zelmora::storage
