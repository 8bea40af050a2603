// The names of the client store's keys (storage/client_store.h), defined once for the
// whole program: the services keep the active branch and read the chosen member under
// them, and the api (api/client_keys.h) decides which of them the page may touch.
// Stored format: these names are on users' disks; never rename one.
// Thread-safety: constants.
#pragma once

#include <string_view>

#include "services/local.h"  // kLocalOpticaId

namespace zelmora::services {

inline constexpr const char* kKeySession = "optica_session";
inline constexpr const char* kKeyActiveOptica = "active_optica_id";
inline constexpr const char* kKeyActiveSucursal = "active_sucursal_id";
inline constexpr const char* kKeyForceLocal = "optica_force_local";
inline constexpr const char* kKeyCachePrefix = "optica_cache_v1:";
inline constexpr const char* kKeyBrowserDb = "optica_browser_db_v2";
inline constexpr const char* kKeyTheme = "optica_theme";
inline constexpr const char* kKeyShortcuts = "optica_shortcuts";
inline constexpr const char* kKeyClienteListView = "optica_cliente_list_view";

// The member chosen on this installation ("Quién usa"), one key per óptica: the prefix
// followed by the óptica's id.
inline constexpr const char* kKeyCurrentStaffPrefix = "optica_current_staff:";
// The chosen member of the local backend's one óptica.
inline constexpr const char* kKeyCurrentStaffLocal = "optica_current_staff:local-optica";
static_assert(std::string_view(kKeyCurrentStaffLocal) ==
                  std::string_view("optica_current_staff:local-optica") &&
              std::string_view(kKeyCurrentStaffLocal).substr(0, 21) == kKeyCurrentStaffPrefix &&
              std::string_view(kKeyCurrentStaffLocal).substr(21) == kLocalOpticaId,
              "the local óptica's key is the prefix and its id");

}  // namespace zelmora::services
