// The PostgreSQL handle and its migrations against a real server (the throwaway cluster
// of the test run): row shapes as the SQLite handle gives them, parameters, nested
// transactions, serialization retries, and the shop schema matching the SQLite one.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "hub/pgtest/pg_test_database.h"
#include "storage/database.h"
#include "storage/migration_runner.h"
#include "storage/migrations.h"
#include "storage/postgres_migrations.h"

namespace zelmora::storage {
namespace {

using pgtest::TestDatabase;

TEST(PostgresDatabase, RowsHaveTheShapesOfTheSqliteHandle) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto db = tdb.open();
  struct Case {
    const char* expression;
    Json expected;
  } cases[] = {
      {"NULL::text", nullptr},
      {"42::integer", 42},
      {"(-7)::smallint", -7},
      {"9007199254740993::bigint", 9007199254740993LL},
      {"true", 1},
      {"false", 0},
      {"2.5::double precision", 2.5},
      {"2.0::double precision", 2.0},
      {"sum(x)", 6},  // sum of bigint answers numeric without a fraction
      {"'3.25'::numeric", 3.25},
      {"'Óptica ñ'::text", "Óptica ñ"},
      {"'\\x00ff10'::bytea", Json::array({0, 255, 16})},
      {"'{\"a\":1}'::json", "{\"a\":1}"},
  };
  for (const auto& c : cases) {
    const std::string sql = std::string("SELECT ") + c.expression + " AS v FROM (VALUES (1::bigint), (2), (3)) AS t(x)" +
                            (std::string(c.expression) == "sum(x)" ? "" : " LIMIT 1");
    const Json rows = db->select(sql);
    ASSERT_EQ(rows.size(), 1u) << c.expression;
    EXPECT_EQ(rows[0]["v"], c.expected) << c.expression;
    EXPECT_EQ(rows[0]["v"].type(), c.expected.type()) << c.expression;
  }
}

TEST(PostgresDatabase, ParametersBindAsTheSqliteHandleBindsThem) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto db = tdb.open();
  db->execute("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER, r DOUBLE PRECISION, b BYTEA, note TEXT)");
  // Any order, an integral double into INTEGER, binary, and a `$2` inside a literal
  // that is only text.
  db->execute("INSERT INTO t (id, n, r, b, note) VALUES ($2, $1, $4, $3, '$2 es texto')",
              Json::array({3.0, "a", Json::binary({1, 2, 250}), 3.0}));
  Json row = db->select("SELECT * FROM t WHERE id = $1", Json::array({"a"}))[0];
  EXPECT_EQ(row["n"], 3);
  EXPECT_EQ(row["r"], 3.0);
  EXPECT_EQ(row["b"], Json::array({1, 2, 250}));
  EXPECT_EQ(row["note"], "$2 es texto");
  // A repeated `$N` is one value (its uses must agree on a type: PostgreSQL infers one
  // type per parameter, where SQLite takes any).
  EXPECT_EQ(db->select("SELECT id FROM t WHERE id = $1 OR note = $1", Json::array({"a"})).size(), 1u);
  try {
    db->execute("UPDATE t SET n = $1, r = $1 WHERE id = 'a'", Json::array({2.5}));
    ADD_FAILURE() << "one parameter in an INTEGER and a DOUBLE column";
  } catch (const PostgresError& e) {
    EXPECT_EQ(e.sqlstate(), "42P08");
  }
  // A `$N` past the end of the list is NULL; list elements never named are accepted.
  db->execute("INSERT INTO t (id, n) VALUES ($1, $3)", Json::array({"b", "sin usar"}));
  EXPECT_TRUE(db->select("SELECT n FROM t WHERE id = 'b'")[0]["n"].is_null());
  // Dollar-quoted bodies are not scanned for parameters.
  db->execute("CREATE FUNCTION f() RETURNS text LANGUAGE sql AS $body$ SELECT '$1' $body$");
  EXPECT_EQ(db->select("SELECT f() AS v")[0]["v"], "$1");
  // rowsAffected, and lastInsertId from RETURNING.
  const auto result = db->execute("UPDATE t SET n = 5 WHERE id IN ($1, $2)", Json::array({"a", "b"}));
  EXPECT_EQ(result.rowsAffected, 2u);
  db->execute("CREATE TABLE s (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, v TEXT)");
  db->execute("INSERT INTO s (v) VALUES ('x')");
  EXPECT_EQ(db->execute("INSERT INTO s (v) VALUES ($1) RETURNING id", Json::array({"y"})).lastInsertId, 2);
}

TEST(PostgresDatabase, NestedTransactionsUndoOnlyTheirOwnWrites) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto db = tdb.open();
  db->execute("CREATE TABLE t (v TEXT PRIMARY KEY)");
  db->transaction([&] {
    db->execute("INSERT INTO t VALUES ('outer')");
    EXPECT_THROW(db->transaction([&] {
      db->execute("INSERT INTO t VALUES ('inner')");
      db->execute("INSERT INTO t VALUES ('outer')");  // duplicate: fails
    }),
                 PostgresError);
    db->execute("INSERT INTO t VALUES ('after')");  // the outer transaction goes on
  });
  EXPECT_EQ(db->select("SELECT v FROM t ORDER BY v"), Json::parse(R"([{"v":"after"},{"v":"outer"}])"));

  EXPECT_THROW(db->transaction([&] {
    db->execute("INSERT INTO t VALUES ('gone')");
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_TRUE(db->select("SELECT v FROM t WHERE v = 'gone'").empty());
  EXPECT_FALSE(db->inTransaction());
}

TEST(PostgresDatabase, AFailedStatementCaughtByTheBodyIsNeverReportedAsCommitted) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto db = tdb.open();
  db->execute("CREATE TABLE t (v TEXT PRIMARY KEY)");
  db->execute("INSERT INTO t VALUES ('x')");
  EXPECT_THROW(db->transaction([&] {
    db->execute("INSERT INTO t VALUES ('y')");
    try {
      db->execute("INSERT INTO t VALUES ('x')");
    } catch (const DatabaseError&) {
      // swallowed: the server has given up the transaction all the same
    }
  }),
               DatabaseError);
  EXPECT_TRUE(db->select("SELECT v FROM t WHERE v = 'y'").empty());
}

TEST(PostgresDatabase, ConcurrentSalesOfTheLastUnitRetryAndExactlyOneSucceeds) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto setup = tdb.open();
  setup->execute("CREATE TABLE stock (item TEXT PRIMARY KEY, qty INTEGER NOT NULL)");
  setup->execute("CREATE TABLE sales (id SERIAL PRIMARY KEY, item TEXT NOT NULL)");
  setup->execute("INSERT INTO stock VALUES ('montura', 1)");
  constexpr int kClients = 4;
  std::atomic<int> readers{0};
  std::atomic<std::uint64_t> retries{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&] {
      auto db = tdb.open();
      bool first = true;
      db->transaction([&] {
        const int qty = db->select("SELECT qty FROM stock WHERE item = 'montura'")[0]["qty"];
        if (first) {
          // Every client has read the same stock before any writes: the worst case.
          first = false;
          ++readers;
          while (readers.load() < kClients) std::this_thread::yield();
        }
        if (qty < 1) return;
        db->execute("UPDATE stock SET qty = qty - 1 WHERE item = 'montura'");
        db->execute("INSERT INTO sales (item) VALUES ('montura')");
      });
      retries += db->retryCount();
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(setup->select("SELECT count(*) AS n FROM sales")[0]["n"], 1);
  EXPECT_EQ(setup->select("SELECT qty FROM stock")[0]["qty"], 0);
  EXPECT_GE(retries.load(), static_cast<std::uint64_t>(kClients - 1));
}

// Table -> column names of the current schema (PostgreSQL) / of a SQLite database.
std::map<std::string, std::set<std::string>> postgresColumns(PostgresDatabase& db) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& row : db.select("SELECT table_name, column_name FROM information_schema.columns"
                                   " WHERE table_schema = current_schema()")) {
    out[row["table_name"]].insert(row["column_name"].get<std::string>());
  }
  return out;
}

TEST(PostgresMigrations, TheShopSchemaHasTheTablesAndColumnsOfTheSqliteOne) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto db = tdb.open();
  migrateSchema(*db, kHubSchema, hubMigrations());
  migrateSchema(*db, "optica_prueba", postgresShopMigrations());
  auto pg = postgresColumns(*db);

  auto lite = Database::openInMemory();
  applyMigrations(*lite, shopMigrations());
  std::map<std::string, std::set<std::string>> sqlite;
  for (const auto& t : lite->select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"
                                    " AND name NOT LIKE '%_fts%'")) {
    const std::string table = t["name"];
    for (const auto& c : lite->select("SELECT name FROM pragma_table_info($1)", Json::array({table}))) {
      sqlite[table].insert(c["name"].get<std::string>());
    }
  }
  // SQLite's implicit rowid is an explicit column where the shop reads insertion order.
  sqlite["audit_events"].insert("seq");
  sqlite["staff"].insert("seq");
  EXPECT_EQ(pg, sqlite);
  // The seed rows as the SQLite schema has them.
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM categories")[0]["n"],
            lite->select("SELECT count(*) AS n FROM categories")[0]["n"]);
  EXPECT_EQ(db->select("SELECT key, value FROM app_settings ORDER BY key"),
            lite->select("SELECT key, value FROM app_settings ORDER BY key"));
}

TEST(PostgresMigrations, SearchDocumentsFollowPatientsAndSalesAndAreFoundByLike) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto db = tdb.open();
  migrateSchema(*db, kHubSchema, hubMigrations());
  migrateSchema(*db, "optica_prueba", postgresShopMigrations());
  db->execute("INSERT INTO clientes (id, nombre, apellido, telefono, dni, created_at)"
              " VALUES ('c1', 'Ana', 'Pérez Ríos', '987654321', '44556677', '2026-01-01 10:00:00')");
  db->execute("UPDATE clientes SET apellido = 'Quispe' WHERE id = 'c1'");
  const Json found = db->select("SELECT cliente_id FROM busqueda_clientes WHERE texto LIKE $1", Json::array({"%quispe ana%"}));
  EXPECT_TRUE(found.empty()) << "LIKE is case sensitive in PostgreSQL";
  EXPECT_EQ(db->select("SELECT cliente_id FROM busqueda_clientes WHERE texto ILIKE $1", Json::array({"%quispe ana%"})).size(), 1u);
  EXPECT_TRUE(db->select("SELECT 1 AS f FROM busqueda_clientes WHERE texto LIKE '%Pérez%'").empty());
  db->execute("DELETE FROM clientes WHERE id = 'c1'");
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM busqueda_clientes")[0]["n"], 0);
}

TEST(PostgresMigrations, RecordedTextsAreCheckedAndAChangedOneRefusesTheSchema) {
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  auto db = tdb.open();
  std::vector<Migration> list = {{1, "one", "CREATE TABLE a (x INTEGER);"}, {2, "two", "CREATE TABLE b (y INTEGER);"}};
  auto first = migrateSchema(*db, "s_check", list);
  EXPECT_EQ(first.applied, (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(migrateSchema(*db, "s_check", list).applied.empty());
  EXPECT_TRUE(refusalMessage(inspectMigrations(*db, list)).empty());

  auto changed = list;
  changed[1].sql = "CREATE TABLE b (y BIGINT);";
  try {
    migrateSchema(*db, "s_check", changed);
    FAIL() << "a changed migration must refuse the schema";
  } catch (const MigrationError& e) {
    EXPECT_EQ(e.version(), 2);
    EXPECT_STREQ(e.what(), "La migración 2 se aplicó antes pero ha sido modificada");
  }
  // A list missing a recorded entry (an older program) refuses too.
  EXPECT_THROW(migrateSchema(*db, "s_check", {list[0]}), MigrationError);
  // A failing entry leaves no trace: neither its table nor its row.
  std::vector<Migration> broken = list;
  broken.push_back({3, "three", "CREATE TABLE c (z INTEGER); SELECT no_such_function();"});
  EXPECT_THROW(migrateSchema(*db, "s_check", broken), MigrationError);
  EXPECT_TRUE(db->select("SELECT 1 AS f FROM pg_tables WHERE schemaname = 's_check' AND tablename = 'c'").empty());
  EXPECT_EQ(inspectMigrations(*db, broken).pending, (std::vector<std::int64_t>{3}));
  // Names of schemas are checked before they reach SQL.
  EXPECT_THROW(migrateSchema(*db, "x\"; DROP SCHEMA s_check; --", list), DatabaseError);
}

TEST(PostgresMigrations, TwoRunnersOnOneSchemaApplyEachEntryOnce) {
  // Processes of the service starting together: every runner succeeds at its first try
  // (none trips on another's creation of the schema or of the bookkeeping table), and
  // each entry is applied by exactly one of them.
  TestDatabase tdb;
  ZELMORA_REQUIRE_PG(tdb);
  migrateSchema(*tdb.open(), kHubSchema, hubMigrations());  // the shared extensions
  for (int round = 0; round < 5; ++round) {
    const std::string schema = "optica_doble_" + std::to_string(round);
    std::atomic<int> applied{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> runners;
    for (int i = 0; i < 4; ++i) {
      runners.emplace_back([&] {
        try {
          auto db = tdb.open();
          applied += static_cast<int>(migrateSchema(*db, schema, postgresShopMigrations()).applied.size());
        } catch (const std::exception& e) {
          ++failed;
          ADD_FAILURE() << e.what();
        }
      });
    }
    for (auto& t : runners) t.join();
    EXPECT_EQ(failed.load(), 0) << schema;
    EXPECT_EQ(applied.load(), static_cast<int>(postgresShopMigrations().size())) << schema;  // each entry once
  }
}

}  // namespace
}  // namespace zelmora::storage
