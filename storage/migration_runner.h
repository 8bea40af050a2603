// The migration runner: brings a database to the end of a migration list, recording
// each applied entry in `_schema_migrations` with the SHA-384 of its text.
//
// Needs: an open Database (foreign keys on) used by nobody else meanwhile, and the
// crypto seam for SHA-384.
// Guarantees: before anything is applied the bookkeeping is checked; a partially
// applied entry, a recorded entry missing from the list or a recorded entry whose
// text changed refuses the database with a MigrationError naming the version, and
// nothing is changed. Each entry is applied in its own transaction together with its
// bookkeeping row: a failing entry leaves no trace, earlier ones stay applied, later
// ones are not tried.
// Thread-safety: none (one database worker).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/migrations.h"

namespace zelmora::storage {

class MigrationError : public DatabaseError {
 public:
  MigrationError(std::int64_t version, const std::string& message)
      : DatabaseError(message), version_(version) {}
  std::int64_t version() const noexcept { return version_; }

 private:
  std::int64_t version_;
};

struct MigrationOutcome {
  std::int64_t version = 0;             // highest recorded version afterwards
  std::vector<std::int64_t> applied;    // versions applied by this call
};

// What the bookkeeping says about a database against a list, without changing it.
struct MigrationStatus {
  bool bookkeeping = false;                  // `_schema_migrations` exists
  std::int64_t version = 0;                  // highest successfully recorded version
  std::vector<std::int64_t> partial;         // success = false
  std::vector<std::int64_t> unknown;         // recorded, not in the list
  std::vector<std::int64_t> modified;        // recorded checksum differs from the text
  std::vector<std::int64_t> pending;         // in the list, not recorded
};

// Applies every entry of `list` not yet recorded, in ascending version.
// REQUIRES: `list` strictly ascending by version; `db` not inside a transaction.
MigrationOutcome applyMigrations(Database& db, const std::vector<Migration>& list);

// Reads the bookkeeping (never creates it) and compares it with `list`.
MigrationStatus inspectMigrations(Database& db, const std::vector<Migration>& list);

// The refusal message for the first problem of `status` (steps in this order:
// partially applied, missing from the list, modified), or "" when there is none.
std::string refusalMessage(const MigrationStatus& status, std::int64_t* version = nullptr);

}  // namespace zelmora::storage
