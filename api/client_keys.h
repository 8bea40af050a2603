// The client store's keys and which of them the page may touch.
//
// The client store (storage/client_store.h) holds small per-installation texts. The
// page reaches it only through the host operations `store.get`, `store.set` and
// `store.remove`, and only for its own keys:
//   optica_theme, optica_shortcuts, optica_cliente_list_view, active_optica_id,
//   active_sucursal_id, optica_force_local, and optica_current_staff:<óptica id or _>.
// Everything else — the session token, the offline cache, the in-page database
// snapshot, any unknown key — is the core's alone: a page that can read the session
// token could hand it to anyone, and one that can write the cache could make the
// offline screens show invented records.
//
// Read rules the page relies on: a stored theme other than the three themes reads as
// "liso"; a stored list view other than the two reads as "apellido"; a store failure
// while reading the theme, the shortcuts, the list view or a current-staff key reads
// as none, and a failure while writing a current-staff key is ignored. Writing an
// empty current-staff value removes the key.
// Thread-safety: stateless; the store itself is thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/client_store_keys.h"
#include "storage/client_store.h"

namespace zelmora::api {

// The key names are defined once, beside the services that also use them.
using services::kKeyActiveOptica;
using services::kKeyActiveSucursal;
using services::kKeyBrowserDb;
using services::kKeyCachePrefix;
using services::kKeyClienteListView;
using services::kKeyCurrentStaffPrefix;
using services::kKeyForceLocal;
using services::kKeySession;
using services::kKeyShortcuts;
using services::kKeyTheme;

// Longest value the page may store under one key (the shortcut overrides are the
// largest legitimate value, well under this).
inline constexpr std::size_t kMaxPageValueBytes = 64 * 1024;

bool isPageKey(std::string_view key);

// The checks of `pageSet` without the write: a page key and a value of allowed size.
void requirePageValue(std::string_view key, std::string_view value);

// The page's reads and writes, with the rules above. Refused keys and oversized
// values throw domain::ApiError 403 / 400 with a Spanish message.
std::optional<std::string> pageGet(storage::ClientStore& store, std::string_view key);
void pageSet(storage::ClientStore& store, std::string_view key, std::string_view value);
void pageRemove(storage::ClientStore& store, std::string_view key);

// Removes the session token, the active óptica and branch and every current-staff
// key. The caller forgets its memory copies of the two ids.
void clearSignedInKeys(storage::ClientStore& store);

}  // namespace zelmora::api
