/*
 * Runs the two backup subcommands and turns their results into Spanish messages and an exit code:
 * 0 on success, 1 when something derived from std::exception is thrown. Backup copies the shop
 * file out in one call. Restore has to load the copy first and only then open and migrate the
 * database path the outcome names.
 */
#include "storage/db_backup_command.h"

#include <exception>

#include "storage/backup.h"
#include "storage/backup_folder.h"
#include "storage/migration_runner.h"
#include "storage/shop_database.h"

namespace zelmora::storage {
namespace {
constexpr const char* kShopFile = "optica.db";
}

int runDbBackup(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                std::ostream& out, std::ostream& err) {
  try {
    backupFile(dataDir / kShopFile, file);
    // With an error_code, file_size does not throw, so failing to read the size cannot turn a
    // finished backup into exit code 1.
    std::error_code ec;
    out << "Copia de seguridad guardada en " << file.string() << " ("
        << std::filesystem::file_size(file, ec) << " bytes).\n";
    return 0;
  } catch (const std::exception& e) {
    err << "Error: " << e.what() << "\n";
    return 1;
  }
}

int runDbRestore(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                 std::int64_t nowMs, std::ostream& out, std::ostream& err) {
  try {
    const RestoreOutcome outcome =
        restoreShopDatabase(dataDir, file, shopMigrations(), stampText(localStampOf(nowMs)));
    // The copy may come from an older program: bring it to this program's schema now,
    // so that a program already open finds the tables it expects.
    auto db = Database::openFile(outcome.database);
    const MigrationOutcome migrated = applyMigrations(*db, shopMigrations());
    out << "Copia restaurada en " << outcome.database.string() << " (versión del esquema "
        << migrated.version << ").\n";
    // An empty path means the restore reported no replaced database, so the line is left out.
    if (!outcome.keptAside.empty()) {
      out << "La base de datos reemplazada se guardó en " << outcome.keptAside.string() << ".\n";
    }
    out << "Si el programa está abierto, ciérrelo y vuelva a abrirlo.\n";
    return 0;
  } catch (const std::exception& e) {
    err << "Error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zelmora::storage
