#include "storage/client_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "storage/database.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::storage {
namespace {

using testing::TempDir;

TEST(ClientStore, KeepsValuesAcrossReopenAndListsKeysByExactPrefix) {
  TempDir dir;
  {
    auto store = ClientStore::openFile(dir.path());
    store->set("optica_cache_v1:items", "[1]");
    store->set("optica_cache_v1:marcas", "[]");
    store->set("optica_cacheXv1:otro", "no");  // '_' must not act as a wildcard
    store->set("optica_theme", "oscuro");
    store->set("optica_theme", "claro");
    store->set("vacío", "");
    store->remove("optica_cache_v1:marcas");
    store->remove("no-existe");
  }
  auto store = ClientStore::openFile(dir.path());
  EXPECT_EQ(store->get("optica_theme"), "claro");
  EXPECT_EQ(store->get("vacío"), "");
  EXPECT_EQ(store->get("optica_cache_v1:marcas"), std::nullopt);
  EXPECT_EQ(store->keysWithPrefix("optica_cache_v1:"), std::vector<std::string>{"optica_cache_v1:items"});
  EXPECT_EQ(store->keysWithPrefix("").size(), 4u);
  EXPECT_TRUE(std::filesystem::exists(dir.file("client.db")));
}

// The window reads its theme before the core opens the store: a read that never creates
// or damages anything, and never fails the start.
TEST(ClientStore, PeekReadsOneValueWithoutCreatingTheFile) {
  TempDir dir;
  EXPECT_EQ(ClientStore::peekFile(dir.path(), "optica_theme"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir.file("client.db")));
  ClientStore::openFile(dir.path())->set("optica_theme", "noche");
  EXPECT_EQ(ClientStore::peekFile(dir.path(), "optica_theme"), "noche");
  EXPECT_EQ(ClientStore::peekFile(dir.path(), "optica_shortcuts"), std::nullopt);
  // A store being written by another connection is still read.
  auto other = ClientStore::openFile(dir.path());
  other->set("optica_theme", "clasico");
  EXPECT_EQ(ClientStore::peekFile(dir.path(), "optica_theme"), "clasico");
  // Not a database, or a database without the table: none.
  TempDir broken;
  std::ofstream(broken.file("client.db")) << "no es una base de datos";
  EXPECT_EQ(ClientStore::peekFile(broken.path(), "optica_theme"), std::nullopt);
  TempDir empty;
  Database::openFile(empty.file("client.db"))->execute("CREATE TABLE otra (x)");
  EXPECT_EQ(ClientStore::peekFile(empty.path(), "optica_theme"), std::nullopt);
}

TEST(ClientStore, TheInMemoryStoreAnswersAsTheFileDoes) {
  TempDir dir;
  auto file = ClientStore::openFile(dir.path());
  auto memory = ClientStore::inMemory();
  for (auto* store : {file.get(), memory.get()}) {
    for (const char* key : {"optica_b", "optica_a", "optica_", "optica", "optica_\xc3\xb1", "otro", "optica_a"})
      store->set(key, key);
    store->set("optica_a", "");
    store->remove("optica");
    store->remove("nada");
  }
  for (const char* prefix : {"", "optica_", "optica_a", "optica_\xc3\xb1", "x"}) {
    EXPECT_EQ(memory->keysWithPrefix(prefix), file->keysWithPrefix(prefix)) << prefix;
  }
  for (const char* key : {"optica_a", "optica", "optica_b", "nada"}) {
    EXPECT_EQ(memory->get(key), file->get(key)) << key;
  }
}

// Two windows on one data folder each keep their own store on the same client.db: a
// value one of them (or any other connection) changes must be what the other reads next,
// although reads are answered from memory.
TEST(ClientStore, SeesWhatAnotherConnectionChangedInTheFile) {
  TempDir dir;
  auto mine = ClientStore::openFile(dir.path());
  auto other = ClientStore::openFile(dir.path());
  auto raw = Database::openFile(dir.file("client.db"));
  struct Case {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"another store sets", [&] { other->set("optica_theme", "noche"); }, "noche"},
      {"another store sets again", [&] { other->set("optica_theme", "clasico"); }, "clasico"},
      {"another store removes", [&] { other->remove("optica_theme"); }, std::nullopt},
      {"SQL inserts", [&] {
         raw->execute("INSERT INTO client_store (key, value) VALUES ('optica_theme', 'liso')");
       }, "liso"},
      {"SQL updates inside a transaction",
       [&] { raw->transaction([&] { raw->execute("UPDATE client_store SET value = 'x'"); }); }, "x"},
  };
  auto runCases = [&](const char* mode) {
    for (const Case& c : cases) {
      (void)mine->get("optica_theme");  // held in memory now
      (void)mine->get("optica_theme");
      c.change();
      EXPECT_EQ(mine->get("optica_theme"), c.expected) << mode << ": " << c.what;
      EXPECT_EQ(other->get("optica_theme"), c.expected) << mode << ": " << c.what;
    }
    // Its own writes are read back at once, and the other store sees them.
    mine->set("optica_shortcuts", "{}");
    EXPECT_EQ(mine->get("optica_shortcuts"), "{}") << mode;
    EXPECT_EQ(other->get("optica_shortcuts"), "{}") << mode;
    mine->remove("optica_shortcuts");
    EXPECT_EQ(mine->get("optica_shortcuts"), std::nullopt) << mode;
    EXPECT_EQ(other->get("optica_shortcuts"), std::nullopt) << mode;
    other->set("optica_shortcuts", "[1]");
    mine->set("optica_theme", "noche");  // a write right after another store's write
    EXPECT_EQ(mine->get("optica_shortcuts"), "[1]") << mode;
    other->remove("optica_shortcuts");
    raw->execute("DELETE FROM client_store");
  };
  runCases("rollback journal");
  // A tool may have turned the file to WAL, where the header's change counter stands still.
  raw->select("PRAGMA journal_mode = WAL");
  ASSERT_EQ(raw->select("PRAGMA journal_mode")[0]["journal_mode"], "wal");
  runCases("WAL");
}

// A write the file refuses fails, and memory keeps answering what the file holds.
TEST(ClientStore, AFailedWriteLeavesTheStoredValue) {
  TempDir dir;
  auto store = ClientStore::openFile(dir.path());
  store->set("optica_theme", "noche");
  store->set("optica_shortcuts", "{}");
  auto raw = Database::openFile(dir.file("client.db"));
  raw->execute(
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON client_store WHEN NEW.value = 'mala'"
      " BEGIN SELECT RAISE(ABORT, 'rechazado'); END");
  raw->execute(
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON client_store WHEN OLD.key = 'optica_shortcuts'"
      " BEGIN SELECT RAISE(ABORT, 'rechazado'); END");
  EXPECT_EQ(store->get("optica_theme"), "noche");  // read after the file changed
  EXPECT_THROW(store->set("optica_theme", "mala"), ClientStoreError);
  EXPECT_EQ(store->get("optica_theme"), "noche");
  EXPECT_EQ(store->get("optica_shortcuts"), "{}");
  EXPECT_THROW(store->remove("optica_shortcuts"), ClientStoreError);
  EXPECT_EQ(store->get("optica_shortcuts"), "{}");
  EXPECT_EQ(ClientStore::openFile(dir.path())->get("optica_theme"), "noche");
}

TEST(ClientStore, InMemoryStoreIsPrivateToItsObject) {
  auto a = ClientStore::inMemory();
  auto b = ClientStore::inMemory();
  a->set("k", "v");
  EXPECT_EQ(a->get("k"), "v");
  EXPECT_EQ(b->get("k"), std::nullopt);
}

TEST(ClientStore, DamagedFileIsAClientStoreErrorInSpanish) {
  TempDir dir;
  std::ofstream(dir.file("client.db")) << std::string(2048, '#');
  EXPECT_THAT([&] { ClientStore::openFile(dir.path()); },
              ::testing::ThrowsMessage<ClientStoreError>(::testing::HasSubstr("No se pudo abrir el almacén local")));
}

}  // namespace
}  // namespace zelmora::storage
