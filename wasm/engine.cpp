// The in-page core's entry points, called by the page (ui/src/ipc/engine/).
//
// One engine per module instance: the shop database in memory behind the same
// dispatcher and operation table as the desktop program, the browser's storage as the
// client key-value store, the system clock. The page:
//   zelmora_open(snapshot or 0, size, remote base URL or "")
//                                       -> "" or the reason it cannot open (then every
//                                          later call answers with that reason); the
//                                          URL is the multi-shop service's (the site's
//                                          setting, engine/config.json), empty: local only;
//   zelmora_dispatch(name, body)        -> the answer, exactly as POST /ipc/<name> gives it;
//   zelmora_wrote()                     -> 1 when the last open or dispatch changed the
//                                          database, so its snapshot must be stored;
//   zelmora_snapshot() / _size() / zelmora_release_snapshot()
//                                       -> the whole database as Base64;
//   zelmora_crypto_cases(json)          -> the crypto seam's results for a table of cases
//                                          (the module's tests);
//   zelmora_open_timings()              -> where the open's time went, as JSON (ms:
//                                          decode, load, check, migrate).
// Texts returned stay valid until the next call of the same function.
// Thread-safety: one thread (the Web Worker that holds the module: the multi-shop
// service's requests are synchronous, which a browser allows only in a worker).
#include <emscripten.h>

#include <memory>
#include <string>

#include "api/core_dispatcher.h"
#include "api/protocol.h"
#include "api/remote/remote_backend.h"
#include "domain/clock.h"
#include "storage/crypto.h"
#include "wasm/browser_client_store.h"
#include "wasm/in_page_database.h"

namespace {

using namespace zelmora;

struct Engine {
  storage::Database* database = nullptr;  // owned by the dispatcher
  std::unique_ptr<api::CoreDispatcher> dispatcher;
  std::string openFailure;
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

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* zelmora_open(const char* snapshot, int size, const char* remoteUrl) {
  Engine& e = engine();
  if (e.dispatcher || !e.openFailure.empty()) return e.openFailure.c_str();
  try {
    std::optional<std::string_view> stored;
    if (snapshot != nullptr) stored = std::string_view(snapshot, static_cast<std::size_t>(size));
    api::FacadeOptions options;
    options.remoteUrl = remoteUrl == nullptr ? "" : remoteUrl;
    // An address that would send the token in clear stops the start here, with the
    // reason, rather than at the first sign-in (as the desktop program does).
    if (!options.remoteUrl.empty()) api::remote::checkServiceUrl(options.remoteUrl);
    auto database = wasm::openInPageDatabase(stored, &e.openTimings);
    e.database = database.get();
    // A new database is stored at once; an upgraded one with the next write.
    e.wrote = !stored.has_value();
    auto store = wasm::openBrowserClientStore();
    if (!options.remoteUrl.empty()) options.makeRemote = api::remote::remoteBackendFactory(*store);
    e.dispatcher = std::make_unique<api::CoreDispatcher>(std::move(database), std::move(store),
                                                          std::make_unique<domain::SystemClock>(),
                                                          std::move(options));
  } catch (const std::exception& ex) {
    e.openFailure = ex.what();
    if (e.openFailure.empty()) e.openFailure = "No se pudo abrir la base de datos";
  }
  return e.openFailure.c_str();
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
  e.answer = e.dispatcher->handle(name, body);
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

// 0 with the reason in zelmora_snapshot_error() when the export failed.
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
