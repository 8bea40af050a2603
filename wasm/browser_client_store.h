// The client key-value store of the in-page core: the browser's own storage.
//
// Values live in the page's localStorage under the page's own key names, so they stay
// with the browser profile and the site, as the desktop program's client.db stays with
// the installation. In a worker (which has no localStorage) the module is created with
// `zelmoraKv`, a copy of those entries that hands every change back to the page
// (ui/src/ipc/engine/coreWorker.ts). (The shop snapshot is not kept here: it is far larger, see
// ui/src/ipc/engine/snapshotStore.ts.) Outside a browser (node, the module's tests) a map
// in memory takes its place.
// Errors: a refused write (storage full, storage disabled) is a ClientStoreError with
// the browser's reason.
// Thread-safety: one thread (the worker's).
#pragma once

#include <memory>

#include "storage/client_store.h"

namespace zelmora::wasm {

std::unique_ptr<storage::ClientStore> openBrowserClientStore();

}  // namespace zelmora::wasm
