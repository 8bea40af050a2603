// The client key-value store: text values under text keys, per installation, kept in
// its own SQLite file (`client.db`) beside the shop database in the data folder.
// It survives restarts; every error surfaces as storage::ClientStoreError with a
// Spanish message. Thread-safety: all methods are safe to call from several threads
// (one internal mutex); the native build keeps its own connection.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::storage {

class ClientStoreError : public std::runtime_error {
 public:
  explicit ClientStoreError(const std::string& message) : std::runtime_error(message) {}
};

class ClientStore {
 public:
  virtual ~ClientStore() = default;
  virtual std::optional<std::string> get(std::string_view key) = 0;
  virtual void set(std::string_view key, std::string_view value) = 0;
  virtual void remove(std::string_view key) = 0;
  virtual std::vector<std::string> keysWithPrefix(std::string_view prefix) = 0;

  // The file-backed store in `dataDir`/client.db.
  static std::unique_ptr<ClientStore> openFile(const std::filesystem::path& dataDir);
  // One value of the store file in `dataDir`, read without creating or changing anything
  // (the window's first colours, read before the core opens the store): none when there
  // is no file yet, no such key, or the file cannot be read.
  static std::optional<std::string> peekFile(const std::filesystem::path& dataDir, std::string_view key) noexcept;
  // A store that lives in memory only (tests, the multi-shop service's per-request store).
  static std::unique_ptr<ClientStore> inMemory();
};

}  // namespace zelmora::storage
