// The shop database of the in-page core: in memory, stored whole as a snapshot.
//
// Opening: with no snapshot, an empty database in memory gets every migration of the
// list (the same ones the desktop program applies to optica.db). With a snapshot (the
// standard Base64, with padding, of a database file's bytes) the bytes become the
// database and its pending migrations are applied; a snapshot of the earlier in-page
// routine (no bookkeeping table) is first brought under the list
// (wasm/legacy_upgrade.h).
// Snapshot: `snapshotBase64` exports the whole database (sqlite3_serialize) as Base64;
// `totalChanges` lets the caller tell whether an operation wrote.
// On OPFS (`openOpfsDatabase`): the shop is the file "/optica.db" of the pool
// (wasm/opfs_vfs.h). An empty file with a snapshot given is a shop to move: the
// snapshot is opened as above, then copied into the file with SQLite's backup, in one
// transaction of the file (a move cut short leaves the file empty, never half a shop);
// the caller frees the old place only after this returns.
// Errors: OpenError with a Spanish message when the snapshot is not Base64, not a
// database, or its migrations refuse it; the snapshot itself is never touched here.
// Thread-safety: one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "storage/database.h"

namespace zelmora::wasm {

inline constexpr const char* kSnapshotNotBase64 =
    "La copia de la base de datos guardada en el navegador está dañada (no es Base64 válido)";
inline constexpr const char* kSnapshotNotDatabase =
    "La copia de la base de datos guardada en el navegador está dañada (no es una base de datos)";

class OpenError : public std::runtime_error {
 public:
  explicit OpenError(const std::string& message) : std::runtime_error(message) {}
};

// Where an open's time went (ms), for the page's measurements (bench/inpage.mjs).
struct OpenTimings {
  double decode = 0;   // Base64 to bytes
  double load = 0;     // the bytes become the database
  double check = 0;    // PRAGMA quick_check
  double migrate = 0;  // the earlier routine's upgrade and the pending migrations
};

// REQUIRES: nothing. `snapshot` empty means none is stored. `timings`, when given,
// receives the phases' durations.
std::unique_ptr<storage::Database> openInPageDatabase(std::optional<std::string_view> snapshot,
                                                      OpenTimings* timings = nullptr);

// REQUIRES: the pool holds "/optica.db".
std::unique_ptr<storage::Database> openOpfsDatabase(std::optional<std::string_view> snapshot,
                                                    OpenTimings* timings = nullptr);

// The shop file of the pool.
inline constexpr const char* kShopFile = "/optica.db";

std::string snapshotBase64(storage::Database& db);

std::int64_t totalChanges(storage::Database& db);

}  // namespace zelmora::wasm
