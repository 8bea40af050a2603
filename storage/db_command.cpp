/*
 * Picks a handler by subcommand name and returns its exit code. Migrating opens the database,
 * applies what is missing and prints the versions it added; checking only prints the report that
 * checkShopDatabase builds. Results go to `out` and reasons for failure to `err`, so a caller can
 * separate the two.
 */
#include "storage/db_command.h"

#include <exception>
#include <string>

#include "storage/migration_runner.h"
#include "storage/shop_database.h"

namespace zelmora::storage {
namespace {

// Joins versions for a message: {16, 17} gives "16, 17", and an empty list gives an empty text.
std::string versions(const std::vector<std::int64_t>& list) {
  std::string text;
  for (auto v : list) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return text;
}

int migrate(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  try {
    auto db = Database::open(kShopDatabaseUrl, dataDir);
    const MigrationOutcome outcome = applyMigrations(*db, shopMigrations());
    out << "Base de datos: " << db->path().string() << "\n";
    if (outcome.applied.empty()) {
      out << "No había migraciones pendientes.\n";
    } else {
      out << "Migraciones aplicadas: " << versions(outcome.applied) << "\n";
    }
    out << "Versión del esquema: " << outcome.version << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "Error: " << e.what() << "\n";
    return 1;
  }
}

// Pending migrations do not count as a problem: a sound file at version 15 of a longer list still
// returns 0, with the missing versions listed on `out`.
int check(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  const ShopCheckReport report = checkShopDatabase(dataDir);
  if (!report.sound) {
    err << "La base de datos " << report.file.string() << " tiene problemas:\n";
    for (const auto& problem : report.problems) err << "  - " << problem << "\n";
    return 1;
  }
  out << "La base de datos " << report.file.string() << " está en buen estado (versión del esquema "
      << report.version << " de " << report.latest << ").\n";
  if (!report.pending.empty()) {
    out << "Migraciones pendientes (se aplican al abrir el programa): " << versions(report.pending) << "\n";
  }
  return 0;
}

}  // namespace

int runDbCommand(std::string_view sub, const std::filesystem::path& dataDir, std::ostream& out,
                 std::ostream& err) {
  if (sub == "migrate") return migrate(dataDir, out, err);
  if (sub == "check") return check(dataDir, out, err);
  err << "Subcomando desconocido: " << sub << " (use: zelmora db migrate | zelmora db check)\n";
  // 2 keeps a mistyped subcommand apart from 1, a command that ran and failed.
  return 2;
}

}  // namespace zelmora::storage
