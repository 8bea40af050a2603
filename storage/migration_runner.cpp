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
#include "storage/migration_runner.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <map>
#include <set>

#include "storage/crypto.h"

namespace zelmora::storage {
namespace {

constexpr const char* kCreateBookkeeping = R"sql(
CREATE TABLE IF NOT EXISTS _schema_migrations (
  version BIGINT PRIMARY KEY,
  description TEXT NOT NULL,
  installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  success BOOLEAN NOT NULL,
  checksum BLOB NOT NULL,
  execution_time BIGINT NOT NULL
)
)sql";

bool hasBookkeeping(Database& db) {
  return !db.select("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = '_schema_migrations'")
              .empty();
}

bool truthy(const Json& value) {
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) return value == "1" || value == "true" || value == "TRUE";
  return false;
}

bool sameChecksum(const Json& stored, const Bytes& expected) {
  if (!stored.is_array() || stored.size() != expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!stored[i].is_number_integer() || stored[i].get<int>() != expected[i]) return false;
  }
  return true;
}

std::string partialMessage(std::int64_t v) {
  return "La migración " + std::to_string(v) +
         " quedó aplicada a medias: repare la base de datos y después borre la fila de la versión " +
         std::to_string(v) + " de _schema_migrations";
}

std::string unknownMessage(std::int64_t v) {
  return "La migración " + std::to_string(v) +
         " se aplicó antes pero falta en la lista de migraciones de este programa"
         " (la base de datos es de una versión más nueva)";
}

std::string modifiedMessage(std::int64_t v) {
  return "La migración " + std::to_string(v) + " se aplicó antes pero ha sido modificada";
}

void checkList(const std::vector<Migration>& list) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (list[i].version <= list[i - 1].version) {
      throw DatabaseError("La lista de migraciones no está en orden ascendente (versión " +
                          std::to_string(list[i].version) + ")");
    }
  }
}

}  // namespace

MigrationStatus inspectMigrations(Database& db, const std::vector<Migration>& list) {
  MigrationStatus status;
  std::set<std::int64_t> recorded;
  if (hasBookkeeping(db)) {
    status.bookkeeping = true;
    std::map<std::int64_t, const Migration*> byVersion;
    for (const auto& m : list) byVersion[m.version] = &m;
    const Json rows = db.select("SELECT version, success, checksum FROM _schema_migrations ORDER BY version");
    for (const auto& row : rows) {
      const auto version = row["version"].is_number() ? row["version"].get<std::int64_t>() : 0;
      recorded.insert(version);
      const auto known = byVersion.find(version);
      if (!truthy(row["success"])) {
        status.partial.push_back(version);
      } else if (known == byVersion.end()) {
        status.unknown.push_back(version);
      } else if (!sameChecksum(row["checksum"], sha384(known->second->sql))) {
        status.modified.push_back(version);
      }
      if (truthy(row["success"])) status.version = std::max(status.version, version);
    }
  }
  for (const auto& m : list) {
    if (recorded.count(m.version) == 0) status.pending.push_back(m.version);
  }
  return status;
}

std::string refusalMessage(const MigrationStatus& status, std::int64_t* version) {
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
  assert(!db.inTransaction());
  checkList(list);
  db.execute(kCreateBookkeeping);

  const MigrationStatus status = inspectMigrations(db, list);
  std::int64_t refused = 0;
  if (std::string message = refusalMessage(status, &refused); !message.empty()) {
    throw MigrationError(refused, message);
  }

  MigrationOutcome outcome;
  outcome.version = status.version;
  const std::set<std::int64_t> pending(status.pending.begin(), status.pending.end());
  for (const auto& m : list) {
    if (pending.count(m.version) == 0) continue;
    const Bytes checksum = sha384(m.sql);
    const auto started = std::chrono::steady_clock::now();
    bool appliedHere = false;
    try {
      db.transaction([&] {
        // On a shared file another program may have applied it since we looked; the
        // write lock of BEGIN IMMEDIATE makes this second look final.
        const Json row = db.select("SELECT success, checksum FROM _schema_migrations WHERE version = $1",
                                   Json::array({m.version}));
        if (!row.empty()) {
          if (!truthy(row[0]["success"])) throw MigrationError(m.version, partialMessage(m.version));
          if (!sameChecksum(row[0]["checksum"], checksum)) throw MigrationError(m.version, modifiedMessage(m.version));
          return;
        }
        db.execute(m.sql);
        db.execute(
            "INSERT INTO _schema_migrations (version, description, success, checksum, execution_time)"
            " VALUES ($1, $2, TRUE, $3, -1)",
            Json::array({m.version, m.description, Json::binary(checksum)}));
        appliedHere = true;
      });
    } catch (const MigrationError&) {
      throw;
    } catch (const std::exception& e) {
      throw MigrationError(m.version, "La migración " + std::to_string(m.version) + " (" + m.description +
                                          ") falló: " + e.what());
    }
    if (appliedHere) {
      const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
      db.execute("UPDATE _schema_migrations SET execution_time = $1 WHERE version = $2",
                 Json::array({static_cast<std::int64_t>(elapsed), m.version}));
      outcome.applied.push_back(m.version);
    }
    outcome.version = std::max(outcome.version, m.version);
  }
  return outcome;
}

}  // namespace zelmora::storage
