// The in-page core's entry points, called by the page (ui/src/ipc/engine/).
//
// One engine per module instance: the shop database behind the same dispatcher and
// operation table as the desktop program, the browser's storage as the client
// key-value store, the system clock. The page:
//   zelmora_open(snapshot or 0, size, remote base URL or "", on OPFS 0/1)
//                                       -> "" or the reason it cannot open (then every
//                                          later call answers with that reason); the
//                                          URL is the multi-shop service's (the site's
//                                          setting, engine/config.json), empty: local only.
//                                          On OPFS the shop is the pool's file (the
//                                          snapshot, when given, is moved into it);
//                                          otherwise it lives in memory, stored whole;
//   zelmora_dispatch(name, body)        -> the answer, exactly as POST /ipc/<name> gives it;
//                                          an operation whose storing failed answers
//                                          the Spanish reason with nothing applied;
//   zelmora_wrote()                     -> 1 when the last open or dispatch changed the
//                                          database: in memory its snapshot must be
//                                          stored (on OPFS SQLite stored it), and the
//                                          other tabs' lists read again;
//   zelmora_snapshot() / _size() / zelmora_release_snapshot()
//                                       -> the whole database as Base64;
//   zelmora_close()                     -> the engine closed, to be opened again (the
//                                          snapshot road's return to the stored copy);
//   zelmora_restore(name, bytes or 0, size)
//                                       -> "" or why the copy was refused; checks the
//                                          copy as `zelmora db restore` does, then makes
//                                          it the shop and opens the engine on it. On
//                                          OPFS the copy is the pool's "/restaurar.db"
//                                          and goes into the shop file in one transaction
//                                          (the replaced shop stays whole until it
//                                          commits); otherwise `bytes` is the file;
//   zelmora_crypto_cases(json)          -> the crypto seam's results for a table of cases
//                                          (the module's tests);
//   zelmora_open_timings()              -> where the open's time went, as JSON (ms:
//                                          decode, load, check, migrate).
// Texts returned stay valid until the next call of the same function.
// Thread-safety: one thread (the Web Worker that holds the module: the multi-shop
// service's requests are synchronous, which a browser allows only in a worker).
#include <emscripten.h>

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "api/core_dispatcher.h"
#include "api/protocol.h"
#include "api/remote/remote_backend.h"
#include "domain/clock.h"
#include "storage/backup.h"
#include "storage/crypto.h"
#include "storage/migrations.h"
#include "wasm/browser_client_store.h"
#include "wasm/in_page_database.h"
#include "wasm/opfs_vfs.h"

namespace {

using namespace zelmora;

struct Engine {
  storage::Database* database = nullptr;  // owned by the dispatcher
  std::unique_ptr<api::CoreDispatcher> dispatcher;
  std::string openFailure;
  std::string remoteUrl;
  bool onOpfs = false;
  std::string restoreProblem;
  bool wrote = false;
  std::string answer;
  std::string snapshot;
  std::string cryptoResults;
  wasm::OpenTimings openTimings;
  std::string openTimingsText;
};

Engine& engine() {
  static Engine e;
  return e;
}

void openEngine(std::optional<std::string_view> stored) {
  Engine& e = engine();
  try {
    api::FacadeOptions options;
    options.remoteUrl = e.remoteUrl;
    // An address that would send the token in clear stops the start here, with the
    // reason, rather than at the first sign-in (as the desktop program does).
    if (!options.remoteUrl.empty()) api::remote::checkServiceUrl(options.remoteUrl);
    auto database = e.onOpfs ? wasm::openOpfsDatabase(stored, &e.openTimings)
                             : wasm::openInPageDatabase(stored, &e.openTimings);
    e.database = database.get();
    // A new database in memory is stored at once; an upgraded one with the next write.
    // On OPFS SQLite has stored it already.
    e.wrote = !stored.has_value() && !e.onOpfs;
    auto store = wasm::openBrowserClientStore();
    if (!options.remoteUrl.empty()) options.makeRemote = api::remote::remoteBackendFactory(*store);
    e.dispatcher = std::make_unique<api::CoreDispatcher>(std::move(database), std::move(store),
                                                          std::make_unique<domain::SystemClock>(),
                                                          std::move(options));
  } catch (const std::exception& ex) {
    e.database = nullptr;
    e.openFailure = ex.what();
    if (e.openFailure.empty()) e.openFailure = "No se pudo abrir la base de datos";
  }
}

// The copy being restored, where the inspection reads it.
constexpr const char* kRestoreFile = "/restaurar.db";

// The inspection's reasons name the file: the person's, not the module's own path.
std::string naming(std::string text, const std::string& name) {
  const std::string path = kRestoreFile;
  for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size())) {
    text.replace(at, path.size(), name);
  }
  return text;
}

// Copies the checked copy into the shop file in one transaction of the shop file.
void copyIntoShop() {
  auto source = storage::Database::openFileReadOnly(kRestoreFile);
  auto target = storage::Database::openFile(wasm::kShopFile);
  sqlite3_backup* copy = sqlite3_backup_init(target->raw(), "main", source->raw(), "main");
  int rc = copy == nullptr ? sqlite3_errcode(target->raw()) : sqlite3_backup_step(copy, -1);
  if (copy != nullptr) {
    const int finished = sqlite3_backup_finish(copy);
    if (rc == SQLITE_DONE) rc = finished;
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    const std::string failure = wasm::takeStorageFailure();
    throw storage::DatabaseError(failure.empty() ? std::string("No se pudo restaurar la copia: ") + sqlite3_errstr(rc)
                                                 : failure);
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* zelmora_open(const char* snapshot, int size, const char* remoteUrl, int onOpfs) {
  Engine& e = engine();
  if (e.dispatcher || !e.openFailure.empty()) return e.openFailure.c_str();
  std::optional<std::string_view> stored;
  if (snapshot != nullptr) stored = std::string_view(snapshot, static_cast<std::size_t>(size));
  e.remoteUrl = remoteUrl == nullptr ? "" : remoteUrl;
  e.onOpfs = onOpfs == 1;
  openEngine(stored);
  return e.openFailure.c_str();
}

EMSCRIPTEN_KEEPALIVE void zelmora_close() {
  Engine& e = engine();
  e.dispatcher.reset();
  e.database = nullptr;
  e.openFailure.clear();
}

EMSCRIPTEN_KEEPALIVE const char* zelmora_dispatch(const char* name, const char* body) {
  Engine& e = engine();
  e.wrote = false;
  if (!e.dispatcher) {
    const std::string reason = e.openFailure.empty() ? "La base de datos no está abierta" : e.openFailure;
    e.answer = api::errorAnswer("ServiceError", std::nullopt, reason, api::AnswerFlags{});
    return e.answer.c_str();
  }
  const std::int64_t before = wasm::totalChanges(*e.database);
  wasm::takeStorageFailure();
  e.answer = e.dispatcher->handle(name, body);
  // SQLite rolled the transaction back from its journal: the operation fails whole,
  // with the reason in Spanish rather than SQLite's or the browser's English.
  const std::string failure = wasm::takeStorageFailure();
  if (!failure.empty()) {
    e.answer = api::errorAnswer("ServiceError", std::nullopt, failure, api::AnswerFlags{});
    e.wrote = false;
    return e.answer.c_str();
  }
  e.wrote = wasm::totalChanges(*e.database) != before;
  return e.answer.c_str();
}

EMSCRIPTEN_KEEPALIVE int zelmora_wrote() { return engine().wrote ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* zelmora_open_timings() {
  Engine& e = engine();
  const auto& t = e.openTimings;
  e.openTimingsText =
      storage::Json{{"decode", t.decode}, {"load", t.load}, {"check", t.check}, {"migrate", t.migrate}}.dump();
  return e.openTimingsText.c_str();
}

// The shop as base64 text; "!" followed by the reason when the export failed; 0 when
// no shop is open. Its length is zelmora_snapshot_size().
EMSCRIPTEN_KEEPALIVE const char* zelmora_snapshot() {
  Engine& e = engine();
  e.snapshot.clear();
  if (e.database == nullptr) return nullptr;
  try {
    e.snapshot = wasm::snapshotBase64(*e.database);
  } catch (const std::exception& ex) {
    e.snapshot = std::string("!") + ex.what();
  }
  return e.snapshot.c_str();
}

EMSCRIPTEN_KEEPALIVE int zelmora_snapshot_size() { return static_cast<int>(engine().snapshot.size()); }

EMSCRIPTEN_KEEPALIVE void zelmora_release_snapshot() { std::string().swap(engine().snapshot); }

EMSCRIPTEN_KEEPALIVE const char* zelmora_restore(const char* name, const unsigned char* bytes, int size) {
  Engine& e = engine();
  e.restoreProblem.clear();
  const std::string shown = name == nullptr ? "" : name;
  try {
    // The inspection and the copy read the file by path: on OPFS the pool answers for
    // it, and this empty stand-in only satisfies the path checks.
    {
      std::ofstream file(kRestoreFile, std::ios::binary | std::ios::trunc);
      if (bytes != nullptr) file.write(reinterpret_cast<const char*>(bytes), size);
      if (!file) throw storage::DatabaseError("No hay memoria para leer la copia");
    }
    const auto inspection = storage::inspectBackup(kRestoreFile, storage::shopMigrations());
    if (!inspection.usable) {
      e.restoreProblem = naming(inspection.problem, shown);
    } else if (e.onOpfs) {
      e.dispatcher.reset();
      e.database = nullptr;
      try {
        copyIntoShop();
      } catch (const std::exception& ex) {
        e.restoreProblem = ex.what();
      }
      // The shop, restored or untouched, opens again (its pending migrations applied).
      openEngine(std::nullopt);
      if (e.restoreProblem.empty() && !e.openFailure.empty()) e.restoreProblem = e.openFailure;
    } else {
      const std::string text = storage::base64Encode(bytes, static_cast<std::size_t>(size));
      auto database = wasm::openInPageDatabase(text);
      database.reset();
      e.dispatcher.reset();
      e.database = nullptr;
      openEngine(std::string_view(text));
      e.wrote = true;
      if (!e.openFailure.empty()) e.restoreProblem = e.openFailure;
    }
  } catch (const std::exception& ex) {
    e.restoreProblem = naming(ex.what(), shown);
  }
  std::remove(kRestoreFile);
  return e.restoreProblem.c_str();
}

// Cases: [{"sha384": text} | {"pbkdf2": {"password", "saltHex", "iterations", "keyLen"}}];
// results: one lower-case hex text per case, in order.
EMSCRIPTEN_KEEPALIVE const char* zelmora_crypto_cases(const char* casesJson) {
  Engine& e = engine();
  try {
    const auto cases = storage::Json::parse(casesJson);
    auto results = storage::Json::array();
    for (const auto& c : cases) {
      if (c.contains("sha384")) {
        results.push_back(storage::sha384Hex(c["sha384"].get<std::string>()));
      } else {
        const auto& p = c["pbkdf2"];
        std::string saltHex = p["saltHex"].get<std::string>();
        storage::Bytes salt;
        for (std::size_t i = 0; i + 1 < saltHex.size(); i += 2) {
          salt.push_back(static_cast<unsigned char>(std::stoi(saltHex.substr(i, 2), nullptr, 16)));
        }
        results.push_back(storage::toHex(storage::pbkdf2HmacSha256(
            p["password"].get<std::string>(), salt, p["iterations"].get<int>(), p["keyLen"].get<std::size_t>())));
      }
    }
    results.push_back(storage::toHex(storage::randomBytes(16)));
    e.cryptoResults = results.dump();
  } catch (const std::exception& ex) {
    e.cryptoResults = storage::Json{{"error", ex.what()}}.dump();
  }
  return e.cryptoResults.c_str();
}

}  // extern "C"
