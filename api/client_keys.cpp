/*
 * Gates the page's access to the client store by key name. Reads, writes and removals check the
 * key before touching the store, so a refused key throws 403 even when the store is failing. Store
 * failures then propagate, except for reads that only choose a default and for current-staff
 * writes. clearSignedInKeys skips the gate, because the session key it removes is not a page key.
 */
#include "api/client_keys.h"

#include "domain/errors.h"
#include "domain/text.h"

namespace zelmora::api {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool isCurrentStaffKey(std::string_view key) {
  return startsWith(key, kKeyCurrentStaffPrefix) &&
         key.size() > std::string_view(kKeyCurrentStaffPrefix).size();
}

// Keys whose read failures are swallowed (they only choose a default).
bool isForgivingRead(std::string_view key) {
  return key == kKeyTheme || key == kKeyShortcuts || key == kKeyClienteListView ||
         isCurrentStaffKey(key);
}

void requirePageKey(std::string_view key) {
  if (!isPageKey(key)) throw domain::ApiError(403, "Clave no permitida: " + domain::echoed(key));
}

std::optional<std::string> normalizeRead(std::string_view key, std::optional<std::string> v) {
  // A key never stored stays none; only a stored but unknown value, the empty text included, is
  // replaced.
  if (!v) return v;
  if (key == kKeyTheme && *v != "clasico" && *v != "liso" && *v != "noche") return "liso";
  if (key == kKeyClienteListView && *v != "apellido" && *v != "nombre") return "apellido";
  return v;
}

}  // namespace

bool isPageKey(std::string_view key) {
  return key == kKeyTheme || key == kKeyShortcuts || key == kKeyClienteListView ||
         key == kKeyActiveOptica || key == kKeyActiveSucursal || key == kKeyForceLocal ||
         isCurrentStaffKey(key);
}

std::optional<std::string> pageGet(storage::ClientStore& store, std::string_view key) {
  requirePageKey(key);
  if (isForgivingRead(key)) {
    try {
      return normalizeRead(key, store.get(key));
    } catch (const storage::ClientStoreError&) {
      return std::nullopt;
    }
  }
  return store.get(key);
}

void requirePageValue(std::string_view key, std::string_view value) {
  requirePageKey(key);
  // Counts bytes, not characters: 65536 passes and 65537 is refused.
  if (value.size() > kMaxPageValueBytes)
    throw domain::ApiError(400, "Valor demasiado largo para " + domain::echoed(key));
}

void pageSet(storage::ClientStore& store, std::string_view key, std::string_view value) {
  requirePageValue(key, value);
  if (isCurrentStaffKey(key)) {
    try {
      if (value.empty()) {
        store.remove(key);
      } else {
        store.set(key, value);
      }
    } catch (const storage::ClientStoreError&) {
      // The chosen member is a convenience; losing it only asks "Quién usa" again.
    }
    // Returns even after a failed write, so the unguarded write below never runs for a staff key.
    return;
  }
  store.set(key, value);
}

void pageRemove(storage::ClientStore& store, std::string_view key) {
  requirePageKey(key);
  store.remove(key);
}

void clearSignedInKeys(storage::ClientStore& store) {
  store.remove(kKeySession);
  store.remove(kKeyActiveOptica);
  store.remove(kKeyActiveSucursal);
  // The key list is a vector built before the loop, so removing entries does not disturb the
  // iteration.
  for (const auto& key : store.keysWithPrefix(kKeyCurrentStaffPrefix)) store.remove(key);
}

}  // namespace zelmora::api
