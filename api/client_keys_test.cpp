/*
 * Checks the page's key rules against an in-memory store and against one whose every access
 * throws. Seeding and checking often go straight to the store, bypassing the page functions, to
 * place or inspect keys the page is refused. Each test builds its own store, so no state passes
 * between them.
 */
#include "api/client_keys.h"

#include <gtest/gtest.h>

#include <functional>

#include "domain/errors.h"

namespace zelmora::api {
namespace {

// A store whose every access fails, as a broken client.db would.
class BrokenStore final : public storage::ClientStore {
 public:
  std::optional<std::string> get(std::string_view) override { fail(); }
  void set(std::string_view, std::string_view) override { fail(); }
  void remove(std::string_view) override { fail(); }
  std::vector<std::string> keysWithPrefix(std::string_view) override { fail(); }

 private:
  // Being noreturn lets get and keysWithPrefix end without a return value.
  [[noreturn]] static void fail() { throw storage::ClientStoreError("almacén roto"); }
};

TEST(ClientKeys, ThePageReachesOnlyItsOwnKeys) {
  const char* allowed[] = {"optica_theme", "optica_shortcuts", "optica_cliente_list_view",
                           "active_optica_id", "active_sucursal_id", "optica_force_local",
                           "optica_current_staff:local-optica", "optica_current_staff:_"};
  for (const char* key : allowed) EXPECT_TRUE(isPageKey(key)) << key;
  // Includes near misses: the staff prefix with no id, the empty key, and an allowed name in
  // another case.
  const char* refused[] = {"optica_session", "optica_cache_v1:getMe", "optica_browser_db_v2",
                           "optica_current_staff:", "otra", "", "OPTICA_THEME"};
  auto store = storage::ClientStore::inMemory();
  // Written directly, since pageSet would refuse it; the last check shows that no refused set or
  // remove changed it.
  store->set("optica_session", "secreto");
  for (const char* key : refused) {
    EXPECT_FALSE(isPageKey(key)) << key;
    EXPECT_THROW(pageGet(*store, key), domain::ApiError) << key;
    EXPECT_THROW(pageSet(*store, key, "x"), domain::ApiError) << key;
    EXPECT_THROW(pageRemove(*store, key), domain::ApiError) << key;
  }
  EXPECT_EQ(store->get("optica_session"), "secreto");
}

TEST(ClientKeys, ReadsGiveTheDefaultsThePageExpects) {
  auto store = storage::ClientStore::inMemory();
  // A missing theme reads as none, not as "liso"; the default replaces only a stored unknown
  // value.
  EXPECT_EQ(pageGet(*store, kKeyTheme), std::nullopt);
  struct Case {
    const char* key;
    const char* stored;
    const char* read;
  };
  const Case cases[] = {
      {kKeyTheme, "noche", "noche"},         {kKeyTheme, "clasico", "clasico"},
      {kKeyTheme, "oscuro", "liso"},         {kKeyTheme, "", "liso"},
      {kKeyClienteListView, "nombre", "nombre"}, {kKeyClienteListView, "x", "apellido"},
      {kKeyShortcuts, "{\"a\":1}", "{\"a\":1}"}, {kKeyActiveOptica, "o1", "o1"},
  };
  // The cases share one store, so each theme write must replace the one before. The empty theme is
  // stored and read back as "liso", because only staff keys treat empty as removal.
  for (const auto& c : cases) {
    pageSet(*store, c.key, c.stored);
    EXPECT_EQ(pageGet(*store, c.key), std::string(c.read)) << c.key << "=" << c.stored;
  }
}

TEST(ClientKeys, CurrentStaffEmptyValueRemovesTheKey) {
  auto store = storage::ClientStore::inMemory();
  const std::string key = "optica_current_staff:local-optica";
  pageSet(*store, key, "s1");
  EXPECT_EQ(pageGet(*store, key), "s1");
  pageSet(*store, key, "");
  // Asks the store itself, because pageGet would also answer none after a failed read.
  EXPECT_EQ(store->get(key), std::nullopt);
}

TEST(ClientKeys, StoreFailuresAreForgivenOnlyWhereTheyChooseADefault) {
  BrokenStore broken;
  EXPECT_EQ(pageGet(broken, kKeyTheme), std::nullopt);
  EXPECT_EQ(pageGet(broken, kKeyShortcuts), std::nullopt);
  EXPECT_EQ(pageGet(broken, kKeyClienteListView), std::nullopt);
  EXPECT_EQ(pageGet(broken, "optica_current_staff:x"), std::nullopt);
  EXPECT_NO_THROW(pageSet(broken, "optica_current_staff:x", "s1"));
  // Forgiveness depends on the operation as well as the key: the theme, which reads as none above,
  // still throws when written.
  EXPECT_THROW(pageGet(broken, kKeyActiveOptica), storage::ClientStoreError);
  EXPECT_THROW(pageSet(broken, kKeyTheme, "liso"), storage::ClientStoreError);
}

TEST(ClientKeys, OversizedValuesAreRefused) {
  auto store = storage::ClientStore::inMemory();
  // One byte over the limit; the check precedes the write, so the key stays absent.
  EXPECT_THROW(pageSet(*store, kKeyShortcuts, std::string(kMaxPageValueBytes + 1, 'x')),
               domain::ApiError);
  EXPECT_EQ(store->get(kKeyShortcuts), std::nullopt);
}

TEST(ClientKeys, ClearingTheSignedInStateKeepsThePreferences) {
  auto store = storage::ClientStore::inMemory();
  // Two staff ids are seeded, so clearing just one of them would fail the test.
  for (const char* key : {"optica_session", "active_optica_id", "active_sucursal_id",
                          "optica_current_staff:a", "optica_current_staff:_", "optica_theme",
                          "optica_force_local", "optica_cache_v1:x"})
    store->set(key, "v");
  clearSignedInKeys(*store);
  for (const char* gone : {"optica_session", "active_optica_id", "active_sucursal_id",
                           "optica_current_staff:a", "optica_current_staff:_"})
    EXPECT_EQ(store->get(gone), std::nullopt) << gone;
  for (const char* kept : {"optica_theme", "optica_force_local", "optica_cache_v1:x"})
    EXPECT_EQ(store->get(kept), "v") << kept;
}

}  // namespace
}  // namespace zelmora::api

namespace zelmora::api {
namespace {

TEST(ClientKeys, RefusalsQuoteAtMostAShortPrefixOfTheKey) {
  auto store = storage::ClientStore::inMemory();
  const std::string hugeKey(1 << 20, 'k');                       // 1 MiB, refused
  // A valid page key, since the length of the id is not limited, so the call gets past the key
  // check and longValue triggers the 400 instead.
  const std::string hugeStaffKey = "optica_current_staff:" + std::string(1 << 20, 'x');
  const std::string longValue(kMaxPageValueBytes + 1, 'v');
  struct Case {
    std::function<void()> call;
    const char* prefix;
  };
  const Case cases[] = {
      {[&] { pageGet(*store, hugeKey); }, "Clave no permitida: kkk"},
      {[&] { pageSet(*store, hugeKey, "1"); }, "Clave no permitida: kkk"},
      {[&] { pageRemove(*store, "ñ" + hugeKey); }, "Clave no permitida: ñkk"},
      {[&] { pageSet(*store, hugeStaffKey, longValue); }, "Valor demasiado largo para optica_"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "accepted";
    } catch (const domain::ApiError& e) {
      const std::string message = e.what();
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message.substr(0, 100);
      EXPECT_LE(message.size(), 120u);
      // The ellipsis takes three bytes in UTF-8, hence the last three bytes are compared.
      EXPECT_EQ(message.substr(message.size() - 3), "…");
    }
  }
}

}  // namespace
}  // namespace zelmora::api
