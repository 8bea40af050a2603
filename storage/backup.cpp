/*
 * Copies SQLite databases page by page through SQLite's backup interface, checks whether a copy
 * can be used, and puts one back as the shop's database. A backup is written to a side file and
 * renamed into place only once complete, so a failed copy does not leave a half-written target. A
 * restore inspects the copy first, sets the present database aside, and only then overwrites its
 * pages. Inspection reports a problem as text, while copying and restoring throw DatabaseError.
 */
#include "storage/backup.h"

#include <sqlite3.h>

#include <system_error>

#include "storage/migration_runner.h"

namespace zelmora::storage {
namespace {

namespace fs = std::filesystem;

constexpr const char* kShopFile = "optica.db";
// How long a copy waits for a writer of another process to finish (the program itself
// waits 5 s for a busy file; a copy may wait a little longer before giving up).
constexpr int kBusyRetries = 100;
constexpr int kBusyPauseMs = 100;

// Owns a raw connection that is not a shop handle (the target of a copy).
class RawConnection {
 public:
  explicit RawConnection(const fs::path& file) {
    const int rc = sqlite3_open_v2(file.string().c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite can hand back a handle even when opening fails. Its message is copied before the
    // close that would invalidate it, and the close is done here because a destructor does not run
    // when its constructor throws.
    if (rc != SQLITE_OK) {
      const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw DatabaseError("No se pudo crear la copia " + file.string() + ": " + reason);
    }
  }
  ~RawConnection() { sqlite3_close_v2(db_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Copies every page of `from` into `to` in one step: the source's read lock is held
// from the first page to the last, which is what makes the copy consistent.
void copyPages(sqlite3* from, sqlite3* to, const std::string& what) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (backup == nullptr) throw DatabaseError(what + ": " + sqlite3_errmsg(to));
  int rc = SQLITE_OK;
  for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
    // -1 asks for all remaining pages in one step. Success is SQLITE_DONE, not SQLITE_OK; only
    // busy and locked are worth another attempt.
    rc = sqlite3_backup_step(backup, -1);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    sqlite3_sleep(kBusyPauseMs);
  }
  // Finishing comes before the checks so that the backup object is released on the failing paths
  // too.
  sqlite3_backup_finish(backup);
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    throw DatabaseError(what + ": la base de datos está ocupada; inténtelo de nuevo");
  }
  if (rc != SQLITE_DONE) throw DatabaseError(what + ": " + sqlite3_errstr(rc));
}

void removeQuietly(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

void copyInto(sqlite3* source, const fs::path& target) {
  const fs::path part = target.string() + ".part";
  std::error_code ec;
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    throw DatabaseError("No se pudo crear la carpeta " + target.parent_path().string() + ": " +
                        ec.message());
  }
  // A leftover from an interrupted copy would otherwise be opened as an existing database.
  removeQuietly(part);
  try {
    {
      // The inner scope closes the connection before the rename, since some platforms refuse to
      // rename an open file.
      RawConnection to(part);
      copyPages(source, to.get(), "No se pudo copiar la base de datos en " + target.string());
    }
    fs::rename(part, target, ec);
    if (ec)
      throw DatabaseError("No se pudo guardar la copia " + target.string() + ": " + ec.message());
  } catch (...) {
    removeQuietly(part);
    throw;
  }
}

// Tries base.db, then base-2.db, base-3.db and so on, until a name is not in use.
fs::path freeName(const fs::path& dir, const std::string& base) {
  fs::path candidate = dir / (base + ".db");
  std::error_code ec;
  for (int n = 2; fs::exists(candidate, ec); ++n) {
    candidate = dir / (base + "-" + std::to_string(n) + ".db");
  }
  return candidate;
}

}  // namespace

void backupDatabase(Database& source, const fs::path& target) { copyInto(source.raw(), target); }

void backupFile(const fs::path& sourceFile, const fs::path& target) {
  auto source = Database::openFileReadOnly(sourceFile);
  copyInto(source->raw(), target);
}

BackupInspection inspectBackup(const fs::path& file, const std::vector<Migration>& list) {
  BackupInspection result;
  const std::string name = file.string();
  try {
    auto db = Database::openFileReadOnly(file);
    const MigrationStatus status = inspectMigrations(*db, list);
    result.version = status.version;
    result.pending = status.pending;
    if (!status.bookkeeping || status.version < 1) {
      result.problem = "El archivo " + name + " " + kNoEsCopiaDeZelmora;
      return result;
    }
    // Tested before the general refusal so that a copy with a migration unknown to the list gets
    // its own explanation.
    if (!status.unknown.empty()) {
      result.problem =
          "La copia " + name + " tiene la migración " + std::to_string(status.unknown.front()) +
          ", que este programa no conoce: fue hecha por una versión más nueva de Zelmora";
      return result;
    }
    const std::string refusal = refusalMessage(status);
    if (!refusal.empty()) {
      result.problem = "La copia " + name + " no se puede usar: " + refusal;
      return result;
    }
    // A sound database answers with the single text "ok"; any other text describes damage, and the
    // first one is reported.
    for (const auto& row : db->select("PRAGMA integrity_check")) {
      for (const auto& [column, value] : row.items()) {
        if (value.is_string() && value != "ok") {
          result.problem = "La copia " + name + " está dañada: " + value.get<std::string>();
          return result;
        }
      }
    }
  } catch (const std::exception& e) {
    result.problem = e.what();
    return result;
  }
  result.usable = true;
  return result;
}

RestoreOutcome restoreShopDatabase(const fs::path& dataDir, const fs::path& file,
                                   const std::vector<Migration>& list, const std::string& stamp) {
  const BackupInspection inspection = inspectBackup(file, list);
  if (!inspection.usable) throw DatabaseError(inspection.problem);

  RestoreOutcome outcome;
  outcome.database = dataDir / kShopFile;
  outcome.version = inspection.version;
  // Two error codes, so that the second call does not clear an error left by the first. Resolved
  // paths are compared because one file can be written in several ways.
  std::error_code ec, ec2;
  const fs::path from = fs::weakly_canonical(file, ec);
  const fs::path into = fs::weakly_canonical(outcome.database, ec2);
  if (!ec && !ec2 && from == into) {
    throw DatabaseError("La copia " + file.string() +
                        " es la misma base de datos que se quiere reemplazar");
  }
  auto source = Database::openFileReadOnly(file);
  // Asked before opening, because a file created by the open would look like an existing shop.
  const bool existed = fs::exists(outcome.database, ec);
  auto target = Database::openFile(outcome.database);
  if (existed) {
    outcome.keptAside = freeName(dataDir, "optica-reemplazada-" + stamp);
    // If this copy fails it throws here, before a page of the shop's database is overwritten.
    backupDatabase(*target, outcome.keptAside);
  }
  copyPages(source->raw(), target->raw(),
            "No se pudo restaurar la copia en " + outcome.database.string());
  return outcome;
}

}  // namespace zelmora::storage
