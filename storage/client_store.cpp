// The client key-value store on an SQLite table of its own file, and its in-memory
// twin (a sorted map: nothing to open, so the service can make one per request).
//
// Lifecycle: opened (table created when missing) -> serving get/set/remove/list under
// one mutex -> closed with the object. Each call is one statement, so each change is
// durable when the call returns. Engine errors become ClientStoreError, so callers
// (boot decision, offline cache) handle one kind and show a Spanish message.
//
// Reads of the file store are answered from memory: the page asks for the same few keys
// (theme, shortcuts, current member) on every screen, and the file read with its
// statement, binding and row building was most of such a call. What memory holds:
//   - every key read or written through this object, with its value or its absence, as
//     the file had it then (a key never looked at is not held: the offline cache and
//     similar large values stay on disk until someone reads them);
//   - a write changes memory only after the file took it, so a write that fails leaves
//     memory as the file is (the key is dropped and read again next time);
//   - another connection (a second window on the same data folder, a tool) may change
//     the file, so each call first looks whether the file changed since the last look,
//     and forgets everything held when it did. The look must cost far less than the read
//     it saves: in SQLite's usual (rollback journal) mode it reads the file's change
//     counter (4 bytes of the header, which every committed write moves by one) through
//     the connection's own file handle, one read without locks; in WAL mode, where that
//     counter stands still, it asks `PRAGMA data_version` (a kept statement), which moves
//     exactly when another connection committed. A counter read while another writer is
//     in the middle of its commit only makes the next read go to the file (which waits
//     for that commit). Our own writes move the counter too: a write that moved it by
//     more than its own one step also forgets everything.
#include "storage/client_store.h"

#include <sqlite3.h>

#include <cstdint>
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
  explicit SqliteClientStore(std::unique_ptr<Database> db) : db_(std::move(db)) {
    if (sqlite3_prepare_v2(db_->raw(), "PRAGMA data_version", -1, &dataVersion_, nullptr) != SQLITE_OK) {
      const std::string reason = sqlite3_errmsg(db_->raw());
      sqlite3_finalize(dataVersion_);
      throw DatabaseError(reason);
    }
    seenVersion_ = fileVersion();
  }
  ~SqliteClientStore() override { sqlite3_finalize(dataVersion_); }
  SqliteClientStore(const SqliteClientStore&) = delete;
  SqliteClientStore& operator=(const SqliteClientStore&) = delete;

  std::optional<std::string> get(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    forgetIfChangedElsewhere();
    if (auto held = held_.find(key); held != held_.end()) return held->second;
    Json rows = guarded("leer", [&] {
      return db_->select("SELECT value FROM client_store WHERE key = $1", Json::array({std::string(key)}));
    });
    std::optional<std::string> value;
    if (!rows.empty() && rows[0]["value"].is_string()) value = rows[0]["value"].get<std::string>();
    held_.insert_or_assign(std::string(key), value);
    return value;
  }

  void set(std::string_view key, std::string_view value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    forgetIfChangedElsewhere();
    writeThrough(key, "guardar", [&] {
      db_->execute(
          "INSERT INTO client_store (key, value) VALUES ($1, $2)"
          " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
          Json::array({std::string(key), std::string(value)}));
    });
    afterOwnWrite();
    held_.insert_or_assign(std::string(key), std::string(value));
  }

  void remove(std::string_view key) override {
    std::lock_guard<std::mutex> lock(mutex_);
    forgetIfChangedElsewhere();
    writeThrough(key, "borrar", [&] {
      db_->execute("DELETE FROM client_store WHERE key = $1", Json::array({std::string(key)}));
    });
    afterOwnWrite();
    held_.insert_or_assign(std::string(key), std::nullopt);
  }

  // Listing is rare (sign-out, the offline cache's clean-up): always from the file.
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

  // A write that fails may or may not have reached the file (a commit that failed late):
  // the key is dropped from memory so the next read asks the file.
  template <typename F>
  void writeThrough(std::string_view key, const char* action, F&& write) {
    try {
      guarded(action, [&] {
        write();
        return Json();
      });
    } catch (...) {
      if (auto held = held_.find(key); held != held_.end()) held_.erase(held);
      throw;
    }
  }

  // Where the file stands: the header's change counter (tagged, so the two kinds never
  // compare equal), or SQLite's data_version in WAL mode or when the header cannot be
  // read (a new, empty file); -1 when neither answers.
  static constexpr std::int64_t kCounterTag = std::int64_t{1} << 40;
  std::int64_t fileVersion() {
    sqlite3_file* file = nullptr;
    unsigned char header[12];  // bytes 16..27: page size, write / read version, counter
    if (sqlite3_file_control(db_->raw(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
        file != nullptr && file->pMethods != nullptr &&
        file->pMethods->xRead(file, header, sizeof header, 16) == SQLITE_OK && header[2] == 1 &&
        header[3] == 1) {
      const std::uint32_t counter = (std::uint32_t{header[8]} << 24) | (std::uint32_t{header[9]} << 16) |
                                    (std::uint32_t{header[10]} << 8) | std::uint32_t{header[11]};
      return kCounterTag | counter;
    }
    const int rc = sqlite3_step(dataVersion_);
    const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : -1;
    sqlite3_reset(dataVersion_);
    return version;
  }

  void forgetIfChangedElsewhere() {
    const std::int64_t now = fileVersion();
    // -1: the file could not be asked (locked for longer than the wait): trust nothing.
    if (now == seenVersion_ && now != -1) return;
    held_.clear();
    seenVersion_ = now;
  }

  // After one of our own writes: the counter may have moved by our one commit (or not at
  // all when nothing changed); anything more was another connection's commit as well.
  void afterOwnWrite() {
    const std::int64_t now = fileVersion();
    const bool counters = (now & kCounterTag) != 0 && (seenVersion_ & kCounterTag) != 0 && now != -1 &&
                          seenVersion_ != -1;
    const bool onlyOurs =
        now == seenVersion_ ||
        (counters && static_cast<std::uint32_t>(now) == static_cast<std::uint32_t>(seenVersion_) + 1u);
    if (!onlyOurs || now == -1) held_.clear();
    seenVersion_ = now;
  }

  std::mutex mutex_;
  std::unique_ptr<Database> db_;
  sqlite3_stmt* dataVersion_ = nullptr;
  std::int64_t seenVersion_ = -1;
  // Key -> its value, or nullopt when the file has no such key.
  std::map<std::string, std::optional<std::string>, std::less<>> held_;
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

std::optional<std::string> ClientStore::peekFile(const std::filesystem::path& dataDir,
                                                 std::string_view key) noexcept {
  try {
    std::error_code ec;
    const std::filesystem::path file = dataDir / "client.db";
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto db = Database::openFileReadOnly(file);
    std::optional<std::string> value;
    db->forEachRow("SELECT value FROM client_store WHERE key = $1", Json::array({std::string(key)}),
                   [&value](const Row& row) {
                     if (row.kind(0) == Row::Kind::Text) value = std::string(row.text(0));
                   });
    return value;
  } catch (...) {
    return std::nullopt;
  }
}

std::unique_ptr<ClientStore> ClientStore::inMemory() { return std::make_unique<MemoryClientStore>(); }

}  // namespace zelmora::storage
