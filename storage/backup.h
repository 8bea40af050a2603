// Consistent copies of the shop database, and putting one back.
//
// Copies are made with SQLite's online backup (never a file copy): the source is read
// under one read lock from start to end, so a copy taken while the program writes is
// the database as one committed transaction left it, never half of one. A copy is first
// written beside its target as "<target>.part" and renamed over the target only once it
// is complete, so a target name never holds a half-written file.
//
// Restoring checks the file first (a Zelmora shop database, no migration this program
// does not know, SQLite's own integrity check), keeps the database it replaces aside
// (a copy named "optica-reemplazada-<fecha>.db" in the data folder), then loads the file
// into optica.db through the same backup mechanism, in one transaction of the target:
// another process holding optica.db open sees either the old or the new content.
// Errors: storage::DatabaseError with a Spanish message naming the file.
// Thread-safety: none; the source handle's thread (the database worker) calls these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/migrations.h"

namespace zelmora::storage {

inline constexpr const char* kNoEsCopiaDeZelmora = "no es una copia de Zelmora";

// Copies the open database `source` into `target` (replacing it).
// REQUIRES: `source` is not inside a transaction of its own.
void backupDatabase(Database& source, const std::filesystem::path& target);

// Opens `sourceFile` read-only and copies it into `target` (the command line, which
// may run beside the program). A missing source fails naming it.
void backupFile(const std::filesystem::path& sourceFile, const std::filesystem::path& target);

struct BackupInspection {
  bool usable = false;
  std::string problem;                // Spanish, empty when usable
  std::int64_t version = 0;           // highest recorded migration
  std::vector<std::int64_t> pending;  // applied at the next start of the program
};

// Whether `file` is a shop database this program can open: it has the migration
// bookkeeping with at least the first migration, every recorded migration is one of
// `list` with the same text, none is half applied, and SQLite's integrity check passes.
BackupInspection inspectBackup(const std::filesystem::path& file,
                               const std::vector<Migration>& list);

struct RestoreOutcome {
  std::filesystem::path database;   // optica.db that now holds the copy
  std::filesystem::path keptAside;  // the replaced database; empty when there was none
  std::int64_t version = 0;
};

// Replaces `dataDir`/optica.db with the content of `file` after inspectBackup accepted
// it; a refused file changes nothing. `stamp` names the copy kept aside (e.g.
// "2026-12-15-160512"); an existing name gets a number added, never overwritten.
RestoreOutcome restoreShopDatabase(const std::filesystem::path& dataDir,
                                   const std::filesystem::path& file,
                                   const std::vector<Migration>& list, const std::string& stamp);

}  // namespace zelmora::storage
