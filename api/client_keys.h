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

#include "storage/client_store.h"

namespace zelmora::api {

inline constexpr const char* kKeySession = "optica_session";
inline constexpr const char* kKeyActiveOptica = "active_optica_id";
inline constexpr const char* kKeyActiveSucursal = "active_sucursal_id";
inline constexpr const char* kKeyCurrentStaffPrefix = "optica_current_staff:";
inline constexpr const char* kKeyForceLocal = "optica_force_local";
inline constexpr const char* kKeyCachePrefix = "optica_cache_v1:";
inline constexpr const char* kKeyBrowserDb = "optica_browser_db_v2";
inline constexpr const char* kKeyTheme = "optica_theme";
inline constexpr const char* kKeyShortcuts = "optica_shortcuts";
inline constexpr const char* kKeyClienteListView = "optica_cliente_list_view";

// Longest value the page may store under one key (the shortcut overrides are the
// largest legitimate value, well under this).
inline constexpr std::size_t kMaxPageValueBytes = 64 * 1024;

bool isPageKey(std::string_view key);

// The page's reads and writes, with the rules above. Refused keys and oversized
// values throw domain::ApiError 403 / 400 with a Spanish message.
std::optional<std::string> pageGet(storage::ClientStore& store, std::string_view key);
void pageSet(storage::ClientStore& store, std::string_view key, std::string_view value);
void pageRemove(storage::ClientStore& store, std::string_view key);

// Removes the session token, the active óptica and branch and every current-staff
// key. The caller forgets its memory copies of the two ids.
void clearSignedInKeys(storage::ClientStore& store);

}  // namespace zelmora::api
