// The migration runner's steps, written once for any database handle with the surface
// of database.h (`select`, `execute`, `transaction`, `inTransaction`): the SQLite shop
// file (migration_runner.cpp) and the PostgreSQL schemas of the multi-shop service
// (postgres_migrations.h) keep their bookkeeping and refuse a database by the same rules.
//
// What differs between engines is only the bookkeeping's SQL (`MigrationBookkeeping`):
// how its table is created, how its presence is checked, and how a second runner is
// kept out while one entry is applied (SQLite's BEGIN IMMEDIATE already holds the
// file's write lock; PostgreSQL needs an explicit table lock).
// The rules (partial, unknown, modified, the order of refusals, one transaction per
// entry with its row) are described in migration_runner.h and migration_runner.cpp.
#pragma once

#include <algorithm>
#include <cassert>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "storage/crypto.h"
#include "storage/migration_runner.h"

namespace zelmora::storage {

struct MigrationBookkeeping {
  const char* create;  // creates `_schema_migrations` when absent
  const char* exists;  // answers a row when `_schema_migrations` exists
  const char* lock;    // run first inside each entry's transaction; "" when not needed
};

namespace migration_detail {

inline bool truthy(const Json& value) {
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) return value == "1" || value == "true" || value == "TRUE";
  return false;
}

inline bool sameChecksum(const Json& stored, const Bytes& expected) {
  if (!stored.is_array() || stored.size() != expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!stored[i].is_number_integer() || stored[i].get<int>() != expected[i]) return false;
  }
  return true;
}

inline std::string partialMessage(std::int64_t v) {
  return "La migración " + std::to_string(v) +
         " quedó aplicada a medias: repare la base de datos y después borre la fila de la versión " +
         std::to_string(v) + " de _schema_migrations";
}

inline std::string unknownMessage(std::int64_t v) {
  return "La migración " + std::to_string(v) +
         " se aplicó antes pero falta en la lista de migraciones de este programa"
         " (la base de datos es de una versión más nueva)";
}

inline std::string modifiedMessage(std::int64_t v) {
  return "La migración " + std::to_string(v) + " se aplicó antes pero ha sido modificada";
}

inline void checkList(const std::vector<Migration>& list) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (list[i].version <= list[i - 1].version) {
      throw DatabaseError("La lista de migraciones no está en orden ascendente (versión " +
                          std::to_string(list[i].version) + ")");
    }
  }
}

}  // namespace migration_detail

template <class Handle>
MigrationStatus inspectMigrationsWith(Handle& db, const std::vector<Migration>& list,
                                      const MigrationBookkeeping& book) {
  using namespace migration_detail;
  MigrationStatus status;
  std::set<std::int64_t> recorded;
  if (!db.select(book.exists).empty()) {
    status.bookkeeping = true;
    std::map<std::int64_t, const Migration*> byVersion;
    for (const auto& m : list) byVersion[m.version] = &m;
    const Json rows = db.select("SELECT version, success, checksum FROM _schema_migrations ORDER BY version");
    for (const auto& row : rows) {
      const auto version = row["version"].is_number() ? row["version"].template get<std::int64_t>() : 0;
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

template <class Handle>
MigrationOutcome applyMigrationsWith(Handle& db, const std::vector<Migration>& list,
                                     const MigrationBookkeeping& book) {
  using namespace migration_detail;
  assert(!db.inTransaction());
  checkList(list);
  db.execute(book.create);

  const MigrationStatus status = inspectMigrationsWith(db, list, book);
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
        appliedHere = false;  // a transaction run again starts over
        if (*book.lock != '\0') db.execute(book.lock);
        // Another runner may have applied it since we looked; under the write lock
        // this second look is final.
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
