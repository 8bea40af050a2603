/*
 * Exercises the SQLite handle against real files in temporary folders, mostly by writing with
 * `execute` and reading back with `select` or `forEachRow`. The fixture gives a test its own open
 * database with one table `t`, so tests share no rows. The cases run from parameter binding and
 * result decoding through errors and nested transactions to the reuse of prepared statements. The
 * last group opens databases itself, because there the URL, folder or file is what is being
 * tested.
 */
#include "storage/database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/testing/temp_dir.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::storage {
namespace {

using ::zelmora::matchers::Raises;

using testing::TempDir;

class DatabaseTest : public ::testing::Test {
 protected:
  // The declared types matter: `n` turns a bound 3.0 into the integer 3, `r` keeps reals, and `x`,
  // having no type, stores a value in the class it arrives with.
  void SetUp() override {
    db = Database::openFile(dir.file("t.db"));
    db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b TEXT, n INTEGER, r REAL, x)");
  }
  // Declared before `db` so that it is destroyed after it: members go in reverse order, and the
  // connection must be closed before its folder goes away.
  TempDir dir;
  std::unique_ptr<Database> db;
};

TEST_F(DatabaseTest, ParametersMayRepeatComeInAnyOrderAndRunPastTheList) {
  // With $1 = "ab" the three uses give a = "ab", b = "abab" and n = 2, from a list of one element.
  db->execute("INSERT INTO t (id, a, b, n) VALUES (1, $1, $1 || $1, length($1))", Json::array({"ab"}));
  db->execute("INSERT INTO t (id, a, b) VALUES (2, $2, $1)", Json::array({"uno", "dos"}));
  // The list has one element, so $3 lies past its end and `b` becomes NULL rather than raising an
  // error.
  db->execute("INSERT INTO t (id, a, b) VALUES (3, $1, $3)", Json::array({"solo"}));
  Json rows = db->select("SELECT a, b, n FROM t ORDER BY id");
  EXPECT_EQ(rows[0]["a"], "ab");
  EXPECT_EQ(rows[0]["b"], "abab");
  EXPECT_EQ(rows[0]["n"], 2);
  EXPECT_EQ(rows[1]["a"], "dos");
  EXPECT_EQ(rows[1]["b"], "uno");
  EXPECT_TRUE(rows[2]["b"].is_null());
}

TEST_F(DatabaseTest, DollarInsideQuotedTextIsNotAParameter) {
  // One value is passed for three dollar signs: '$1' is a literal, '$.m' is a JSON path, and just
  // the bare $1 takes "v".
  Json rows = db->select("SELECT '$1' AS lit, json_extract('{\"m\":5}', '$.m') AS m, $1 AS p",
                         Json::array({"v"}));
  EXPECT_EQ(rows[0]["lit"], "$1");
  EXPECT_EQ(rows[0]["m"], 5);
  EXPECT_EQ(rows[0]["p"], "v");
}

TEST_F(DatabaseTest, BindsByJsonKindAndDecodesByStorageClass) {
  // The 3 is bound as 3.0 and becomes an integer through the affinity of `n`; true and the object
  // land in text columns as their JSON text.
  db->execute("INSERT INTO t (id, n, r, a, b, x) VALUES (1, $1, $2, $3, $4, $5)",
              Json::array({3, 2.5, true, Json::object({{"k", 1}}), nullptr}));
  db->execute("INSERT INTO t (id, x) VALUES (2, x'00ff10')");
  // The same $1 serves as a result column and as the limit. SQLite accepts 2.0 there because it
  // converts to an integer without loss.
  Json rows = db->select("SELECT n, typeof(n) AS tn, r, a, b, x, $1 AS lim FROM t ORDER BY id LIMIT $1",
                         Json::array({2}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0]["n"].is_number_integer());
  EXPECT_EQ(rows[0]["n"], 3);
  EXPECT_EQ(rows[0]["tn"], "integer");
  EXPECT_TRUE(rows[0]["r"].is_number_float());
  EXPECT_EQ(rows[0]["r"], 2.5);
  EXPECT_EQ(rows[0]["a"], "true");
  EXPECT_EQ(rows[0]["b"], "{\"k\":1}");
  EXPECT_TRUE(rows[0]["x"].is_null());
  EXPECT_TRUE(rows[0]["lim"].is_number_float());  // a bound number is a REAL
  EXPECT_EQ(rows[1]["x"], Json::array({0, 255, 16}));
}

TEST_F(DatabaseTest, RowsKeepColumnOrderAndAliases) {
  // The aliases are deliberately not alphabetical: an object that sorted its keys would give
  // "alfa,medio,zeta,".
  Json rows = db->select("SELECT 1 AS zeta, 2 AS alfa, 3 AS medio");
  std::string order;
  for (auto it = rows[0].begin(); it != rows[0].end(); ++it) order += it.key() + ",";
  EXPECT_EQ(order, "zeta,alfa,medio,");
}

TEST_F(DatabaseTest, ExecuteReportsChangesAndEngineErrors) {
  // `id` is the rowid, so the last insert id is that of the second row, 8, while both rows count
  // as affected.
  auto r = db->execute("INSERT INTO t (id) VALUES (7), (8)");
  EXPECT_EQ(r.rowsAffected, 2u);
  EXPECT_EQ(r.lastInsertId, 8);
  // Four kinds of failure raise the same type: a duplicate key, a syntax error, a named parameter,
  // and a parameter value that is an object instead of a list, even though that SQL uses no
  // parameter.
  EXPECT_THROW(db->execute("INSERT INTO t (id) VALUES (7)"), DatabaseError);
  EXPECT_THROW(db->select("SELEC 1"), DatabaseError);
  EXPECT_THROW(db->select("SELECT :name", Json::array({1})), DatabaseError);
  EXPECT_THROW(db->select("SELECT 1", Json::object()), DatabaseError);
}

TEST_F(DatabaseTest, ForeignKeysAreEnforced) {
  db->execute("CREATE TABLE p (id TEXT PRIMARY KEY); CREATE TABLE c (p TEXT REFERENCES p(id))");
  // SQLite checks references only on connections that have foreign keys switched on. Table `p` is
  // empty, so this value has no parent row.
  EXPECT_THROW(db->execute("INSERT INTO c VALUES ('nadie')"), DatabaseError);
}

TEST_F(DatabaseTest, TransactionCommitsOrRollsBackWhole) {
  db->transaction([&] { db->execute("INSERT INTO t (id) VALUES (1)"); });
  EXPECT_THROW(db->transaction([&] {
    db->execute("INSERT INTO t (id) VALUES (2)");
    throw std::runtime_error("falla");
  }),
               std::runtime_error);
  EXPECT_FALSE(db->inTransaction());
  // Row 1 was committed before the failing transaction, and row 2 went with the rollback, so one
  // row remains.
  EXPECT_EQ(db->select("SELECT count(*) AS c FROM t")[0]["c"], 1);
}

TEST_F(DatabaseTest, NestedTransactionJoinsTheOuterAndUndoesOnlyItselfOnFailure) {
  db->transaction([&] {
    db->execute("INSERT INTO t (id) VALUES (1)");
    db->transaction([&] { db->execute("INSERT INTO t (id) VALUES (2)"); });
    // The error is caught inside the outer body, which therefore ends normally and commits. Row 3
    // is undone with its own savepoint, leaving "1,2".
    try {
      db->transaction([&] {
        db->execute("INSERT INTO t (id) VALUES (3)");
        throw std::runtime_error("interno");
      });
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(db->inTransaction());
  });
  EXPECT_EQ(db->select("SELECT group_concat(id) AS ids FROM t")[0]["ids"], "1,2");

  // The reverse case: the inner body succeeds, but its row 4 is not final until the outer one
  // commits, so the outer exception removes it.
  EXPECT_THROW(db->transaction([&] {
    db->transaction([&] { db->execute("INSERT INTO t (id) VALUES (4)"); });
    throw std::runtime_error("externo");
  }),
               std::runtime_error);
  EXPECT_EQ(db->select("SELECT count(*) AS c FROM t WHERE id = 4")[0]["c"], 0);
}

TEST_F(DatabaseTest, RowsReadInPlaceByPositionWithTheirStorageClass) {
  db->execute("INSERT INTO t (id, a, n, r, x) VALUES (1, 'uno', 7, 2.5, x'01'), (2, NULL, NULL, 3, 'b')");
  std::vector<std::string> seen;
  const std::size_t count =
      db->forEachRow("SELECT id, a, n, r, x AS equis FROM t WHERE id >= $1 ORDER BY id", Json::array({1}),
                     [&](const Row& row) {
                       // A failed ASSERT returns from this callback alone, not from the test, and
                       // it needs a lambda that returns void.
                       ASSERT_EQ(row.size(), 5);
                       EXPECT_EQ(row.name(4), "equis");
                       if (row.integer(0) == 1) {
                         EXPECT_EQ(row.kind(1), Row::Kind::Text);
                         EXPECT_EQ(row.text(1), "uno");
                         EXPECT_EQ(row.kind(2), Row::Kind::Integer);
                         EXPECT_EQ(row.integer(2), 7);
                         EXPECT_EQ(row.kind(3), Row::Kind::Real);
                         EXPECT_EQ(row.real(3), 2.5);
                         EXPECT_EQ(row.kind(4), Row::Kind::Blob);
                         // `value` gives the JSON form, so the one-byte blob x'01' reads as the
                         // array [1].
                         EXPECT_EQ(row.value(4), Json::array({1}));
                       } else {
                         EXPECT_TRUE(row.isNull(1));
                         EXPECT_TRUE(row.isNull(2));
                         EXPECT_EQ(row.kind(3), Row::Kind::Real);  // REAL affinity keeps 3 as 3.0
                         EXPECT_EQ(row.value(4), "b");
                       }
                       seen.push_back(std::to_string(row.integer(0)));
                     });
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
  // An exception from the callback ends the statement and reaches the caller.
  EXPECT_THROW(db->forEachRow("SELECT id FROM t", Json::array(),
                              [](const Row&) { throw std::runtime_error("alto"); }),
               std::runtime_error);
  // The handle must still work after the aborted iteration, with both rows in place.
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM t")[0]["n"], 2);
}

TEST_F(DatabaseTest, CountsPreparedStatements) {
  const auto before = db->statementCount();
  db->select("SELECT 1");
  // One call holding two statements counts as two, which with the select before it makes 3.
  db->execute("INSERT INTO t (id) VALUES (1); INSERT INTO t (id) VALUES (2)");
  EXPECT_EQ(db->statementCount() - before, 3u);
}

// Statements are kept prepared by their text between calls; none of it may show.
TEST_F(DatabaseTest, KeptStatementsGiveWhatAFreshOneWould) {
  const std::string insert = "INSERT INTO t (id, a) VALUES ($1, $2)";
  const std::string byId = "SELECT id, a FROM t WHERE id = $1";
  // Every run counts, kept or prepared; a run binds all its parameters anew.
  const auto before = db->statementCount();
  db->execute(insert, Json::array({1, "uno"}));
  // The list is shorter than on the previous run, so $2 must become NULL; a leftover binding would
  // store "uno" again.
  db->execute(insert, Json::array({2}));
  EXPECT_EQ(db->statementCount() - before, 2u);
  EXPECT_TRUE(db->select(byId, Json::array({2}))[0]["a"].is_null());
  // A failed run (duplicate key) leaves the text usable.
  EXPECT_THROW(db->execute(insert, Json::array({1, "otra vez"})), DatabaseError);
  db->execute(insert, Json::array({3, "tres"}));
  // The same text run again from inside its own rows.
  std::vector<std::string> inner;
  // The outer run is still on row 1 when the same text starts again for row 3, so the inner run
  // must not disturb the outer one's position or parameters.
  db->forEachRow(byId, Json::array({1}), [&](const Row&) {
    inner.push_back(db->select(byId, Json::array({3}))[0]["a"]);
  });
  EXPECT_EQ(inner, std::vector<std::string>{"tres"});
  // A callback that throws mid-rows, then the same text from the start.
  EXPECT_THROW(db->forEachRow("SELECT id FROM t ORDER BY id", Json::array(),
                              [](const Row&) { throw std::runtime_error("alto"); }),
               std::runtime_error);
  // Ids 1, 2 and 3 are stored. The aborted run stopped on the first, so continuing from there
  // would return fewer than 3 rows.
  EXPECT_EQ(db->select("SELECT id FROM t ORDER BY id").size(), 3u);
  // A schema change: the kept `SELECT *` sees the new column.
  const std::string all = "SELECT * FROM t WHERE id = 1";
  EXPECT_FALSE(db->select(all)[0].contains("nuevo"));
  db->execute("ALTER TABLE t ADD COLUMN nuevo TEXT DEFAULT 'n'");
  EXPECT_EQ(db->select(all)[0]["nuevo"], "n");
  // Many more texts than are kept: each still right.
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(db->select("SELECT " + std::to_string(i) + " AS v")[0]["v"], i);
    EXPECT_EQ(db->select(byId, Json::array({1}))[0]["a"], "uno");
  }
  // Between calls no kept statement holds the file: another connection takes it whole.
  auto other = Database::openFile(dir.file("t.db"));
  // If `db` still held a conflicting lock, this would wait up to `kBusyWaitMs` and then throw.
  other->execute("BEGIN EXCLUSIVE");
  other->execute("COMMIT");
}

TEST(DatabaseOpen, UrlSchemeMustBeSqlite) {
  TempDir dir;
  EXPECT_THAT([&] { Database::open("postgres:optica.db", dir.path()); }, Raises<DatabaseError>("invalid connection url: postgres:optica.db"));
  // A bare file name without any scheme is refused too, not taken as a path.
  EXPECT_THROW(Database::open("optica.db", dir.path()), DatabaseError);
}

TEST(DatabaseOpen, CreatesMissingFolderAndFileAndKeepsData) {
  TempDir dir;
  auto folder = dir.path() / "a" / "b";
  // The returned handle is a temporary that closes at the end of this statement, so the select
  // below reads the data through a new connection.
  Database::open("sqlite:optica.db", folder)->execute("CREATE TABLE k (v); INSERT INTO k VALUES (1)");
  EXPECT_TRUE(std::filesystem::exists(folder / "optica.db"));
  EXPECT_EQ(Database::open("sqlite:optica.db", folder)->select("SELECT v FROM k")[0]["v"], 1);
}

TEST(DatabaseOpen, FolderThatCannotBeCreatedIsNamed) {
  TempDir dir;
  // A regular file stands where a parent folder is needed, so creating `datos` beneath it must
  // fail. The temporary stream is closed by the end of the line.
  std::ofstream(dir.file("archivo")) << "x";
  auto folder = dir.path() / "archivo" / "datos";
  EXPECT_THAT([&] { Database::open("sqlite:optica.db", folder); },
              ::testing::ThrowsMessage<DatabaseError>(::testing::HasSubstr((dir.path() / "archivo").string())));
}

TEST(DatabaseOpen, FileThatIsNotADatabaseIsNamed) {
  TempDir dir;
  // 4096 bytes of 'z' lack the header a SQLite file starts with. The message must carry both the
  // file's path and the Spanish explanation.
  std::ofstream(dir.file("optica.db")) << std::string(4096, 'z');
  EXPECT_THAT([&] { Database::open("sqlite:optica.db", dir.path()); },
              ::testing::ThrowsMessage<DatabaseError>(::testing::AllOf(
                  ::testing::HasSubstr(dir.file("optica.db").string()),
                  ::testing::HasSubstr("no es una base de datos"))));
}

}  // namespace
}  // namespace zelmora::storage
