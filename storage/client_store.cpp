// The client key-value store on an SQLite table of its own file, and its in-memory
// twin (a sorted map: nothing to open, so the service can make one per request).
//
// Lifecycle: opened (table created when missing) -> serving get/set/remove/list under
// one mutex -> closed with the object. Each call is one statement, so each change is
// durable when the call returns. Engine errors become ClientStoreError, so callers
// (boot decision, offline cache) handle one kind and show a Spanish message.
#include "storage/client_store.h"

#include <map>
#include <mutex>
#include <utility>

#include "storage/database.h"

namespace zelmora::storage {
namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS client_store ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value TEXT NOT NULL)";

class SqliteClientStore final : public ClientStore {
 public:
  explicit SqliteClientStore(std::unique_ptr<Database> db) : db_(std::move(db)) {}

  std::optional<std::string> get(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Json rows = guarded("leer", [&] {
      return db_->select("SELECT value FROM client_store WHERE key = $1", Json::array({std::string(key)}));
    });
    if (rows.empty() || !rows[0]["value"].is_string()) return std::nullopt;
    return rows[0]["value"].get<std::string>();
  }

  void set(std::string_view key, std::string_view value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    guarded("guardar", [&] {
      db_->execute(
          "INSERT INTO client_store (key, value) VALUES ($1, $2)"
          " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
          Json::array({std::string(key), std::string(value)}));
      return Json();
    });
  }

  void remove(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    guarded("borrar", [&] {
      db_->execute("DELETE FROM client_store WHERE key = $1", Json::array({std::string(key)}));
      return Json();
    });
  }

  std::vector<std::string> keysWithPrefix(std::string_view prefix) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // substr/length count characters on both sides, so this is an exact prefix test
    // with no LIKE wildcards to escape ('_' is common in our keys).
    Json rows = guarded("leer", [&] {
      return db_->select(
          "SELECT key FROM client_store WHERE substr(key, 1, length($1)) = $1 ORDER BY key",
          Json::array({std::string(prefix)}));
    });
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) keys.push_back(row["key"].get<std::string>());
    return keys;
  }

 private:
  template <typename F>
  Json guarded(const char* action, F&& f) {
    try {
      return f();
    } catch (const DatabaseError& e) {
      throw ClientStoreError(std::string("No se pudo ") + action + " en el almacén local: " + e.what());
    }
  }

  std::mutex mutex_;
  std::unique_ptr<Database> db_;
};

class MemoryClientStore final : public ClientStore {
 public:
  std::optional<std::string> get(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

  void set(std::string_view key, std::string_view value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.insert_or_assign(std::string(key), std::string(value));
  }

  void remove(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  }

  // Byte order, as the file's ORDER BY key.
  std::vector<std::string> keysWithPrefix(std::string_view prefix) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> keys;
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it)
      keys.push_back(it->first);
    return keys;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> values_;
};

std::unique_ptr<ClientStore> makeStore(std::unique_ptr<Database> db) {
  db->execute(kCreateTable);
  return std::make_unique<SqliteClientStore>(std::move(db));
}

}  // namespace

std::unique_ptr<ClientStore> ClientStore::openFile(const std::filesystem::path& dataDir) {
  try {
    return makeStore(Database::openFile(dataDir / "client.db"));
  } catch (const DatabaseError& e) {
    throw ClientStoreError(std::string("No se pudo abrir el almacén local: ") + e.what());
  }
}

std::unique_ptr<ClientStore> ClientStore::inMemory() { return std::make_unique<MemoryClientStore>(); }

}  // namespace zelmora::storage
