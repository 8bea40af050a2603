#include "storage/client_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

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
