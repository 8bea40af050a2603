// The shop's settings (table `app_settings`) and the local `Optica` record built from them.
//
// Owns: reading and writing the settings keys; the setters' guard (owner-only
// `cuenta.opticas`); the service copy of the PIN-required switch when `setRequirePin`
// changes it. Readers need no capability. No audit event is written.
// Stored forms: texts as given (the phone as digits only, or empty); switches "1"/"0",
// where only exactly "1" reads as on. A missing row reads as the default below.
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/records.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kKeyOpticaNombre = "optica_nombre";
inline constexpr const char* kKeyOpticaEmail = "optica_email";
inline constexpr const char* kKeyOpticaTelefono = "optica_telefono";
inline constexpr const char* kKeyAllowUndo = "allow_undo";
inline constexpr const char* kKeyAllowAnularCobro = "allow_anular_cobro";
inline constexpr const char* kKeyAllowPrecioCompra = "allow_precio_compra";
inline constexpr const char* kKeyRequirePin = "require_pin";
inline constexpr const char* kDefaultOpticaNombre = "Mi Óptica";

// ---- Inner steps (no guard; other services and the first-run set-up use them) ----
std::optional<std::string> readSetting(Local& local, std::string_view key);
void writeSetting(Local& local, std::string_view key, std::string_view value);  // upsert
// A switch is on only when stored as exactly "1".
bool settingFlag(Local& local, std::string_view key);
// The stored `require_pin` copied into `Local::requirePin`, and returned. The permission
// check calls it before every decision: another process on the same shop file may have
// changed the switch since this one last looked.
bool loadRequirePin(Local& local);
// The one local `Optica` ("local-optica"), rebuilt from the settings on every read.
domain::Optica localOpticaRecord(Local& local);
// The same record as JSON.
Json localOptica(Local& local);

// ---- Operations ----
Json getOpticaNombre(Local& local, const CallContext& ctx);    // text; "Mi Óptica" when missing
Json getOpticaEmail(Local& local, const CallContext& ctx);     // text; "" when missing
Json getOpticaTelefono(Local& local, const CallContext& ctx);  // text; "" when missing

// Owner-only `cuenta.opticas`; return null.
Json setOpticaNombre(Local& local, const CallContext& ctx, const Json& nombre);
Json setOpticaEmail(Local& local, const CallContext& ctx, const Json& email);
// Stores normalizePhone of the text, or "" for none; "Teléfono inválido" stores nothing.
Json setOpticaTelefono(Local& local, const CallContext& ctx, const Json& telefono);
Json setAllowUndo(Local& local, const CallContext& ctx, const Json& on);
Json setAllowAnularCobro(Local& local, const CallContext& ctx, const Json& on);
Json setAllowPrecioCompra(Local& local, const CallContext& ctx, const Json& on);
// Also sets `Local::requirePin` once the setting is stored.
Json setRequirePin(Local& local, const CallContext& ctx, const Json& on);

// Truthiness of a page value, as the page means it: false, null, 0, NaN and "" are off.
bool truthy(const Json& value);

}  // namespace zelmora::services
