// A local backend on a fresh shop database, for service tests.
//
// `LocalHarness` owns: a unique temporary folder (removed at the end), the shop database
// `optica.db` in it, migrated to the latest version exactly as the program does at
// start (storage::openShopDatabase), an in-memory client store, a FixedClock starting at
// kStartMs, and the `Local` built on them. Nothing else is seeded: no branch, no staff,
// PINs off. The helpers below seed what a test needs through the same SQL the services
// use, without guards, so a test can set up any state in one line.
// `LocalFixture` is the same as a GoogleTest fixture.
// Engine: the shop's SQLite file by default. With ZELMORA_TEST_ENGINE=postgres (and the
// throwaway cluster's URL in ZELMORA_TEST_PG_URL / ZELMORA_TEST_PG_URL_FILE) the same
// tests run on an óptica schema of PostgreSQL instead, created fresh for each harness
// through the service's migrations: one database per test process, dropped at its end.
// Tests that read what only a file has (reopen, backups, PRAGMA) are SQLite's alone.
// Thread-safety: one test thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "domain/clock.h"
#include "services/local.h"
#include "storage/client_store.h"
#include "storage/database.h"

namespace zelmora::services::testing {

// True when this test process runs the shop on PostgreSQL (see above).
bool onPostgres();

// "ORDER BY" key of insertion order for audit_events and staff on the engine in use.
std::string insertionOrder(const storage::SqlHandle& db);

// 2026-03-10T15:00:00.000Z
inline constexpr std::int64_t kStartMs = 1773154800000;

class LocalHarness {
 public:
  LocalHarness();
  ~LocalHarness();
  LocalHarness(const LocalHarness&) = delete;
  LocalHarness& operator=(const LocalHarness&) = delete;

  const std::filesystem::path& dataDir() const { return dir_; }
  // Opens a second connection on the same shop (to check what was committed, or to play
  // another process): the same file, or the same óptica schema.
  std::unique_ptr<storage::SqlHandle> reopen() const;
  storage::Engine engine() const { return db.engine(); }

  // ---- Seeding (no guards) ----
  // A new active branch; the first one also becomes the active branch.
  std::string addSucursal(const std::string& nombre);
  // A member with the given role and PIN ("" = no PIN); returns its id.
  std::string addStaff(const std::string& role, const std::string& pin = "",
                       const std::string& nombre = "Ana", const std::string& apellido = "");
  // The implicit owner (ensureOwner), with the given PIN when not empty; returns its id.
  std::string addOwner(const std::string& pin = "");
  // Stores `require_pin` and sets the service copy, as the owner's switch does.
  void setPinRequired(bool on);
  void setSetting(const std::string& key, const std::string& value);
  // Chooses the current staff member of this installation ("Quién usa"); "" clears it.
  void chooseCurrentStaff(const std::string& staffId);

  // ---- Call contexts ----
  static CallContext nobody() { return {}; }
  static CallContext as(const std::string& id, const std::string& pin = "");
  static CallContext withToken(const std::string& token);
  // Issues an elevation for the owner through `elevate` and returns a context holding it.
  CallContext elevatedOwner(const std::string& ownerId, const std::string& pin);

  // ---- Reads for assertions ----
  int count(const std::string& table);
  // SELECT of one row by id, as the database returns it (all columns), or null.
  Json row(const std::string& table, const std::string& id);

  domain::FixedClock clock{kStartMs};

 private:
  std::filesystem::path dir_;
  std::string schema_;  // the óptica schema on PostgreSQL, else empty
  std::unique_ptr<storage::SqlHandle> dbOwned_;
  std::unique_ptr<storage::ClientStore> storeOwned_;

 public:
  storage::SqlHandle& db;
  storage::ClientStore& store;
  Local local;
};

class LocalFixture : public ::testing::Test, public LocalHarness {};

}  // namespace zelmora::services::testing
