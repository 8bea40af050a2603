// Builds the dispatcher of the native program (the `zelmora` window and `zelmora serve`).
//
// `makeDispatcher` opens the shop database `optica.db` in `dataDir` and applies every
// migration not yet recorded, opens the client store `client.db` beside it, builds the
// local backend on the system clock and starts the database worker. Any failure there
// (folder not writable, a file that is not a database, a migration whose checksum
// changed) throws before anything is served, so the program ends before a window
// appears.
// Thread-safety: call once per process; the returned dispatcher is thread-safe.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "api/dispatcher.h"

namespace zelmora::api {

struct AppOptions {
  std::filesystem::path dataDir;
  // The remote service's base URL; defaults to the build setting ZELMORA_REMOTE_URL.
  std::string remoteUrl = ZELMORA_REMOTE_URL;
  // Called (on the opening thread) when the shop database is about to be brought up to
  // date, which may take seconds on a large shop; empty: nobody is told.
  std::function<void()> onUpgrade;
};

std::unique_ptr<Dispatcher> makeDispatcher(const AppOptions& options);

}  // namespace zelmora::api
