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
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kKeyOpticaNombre = "optica_nombre";
inline constexpr const char* kKeyOpticaEmail = "optica_email";
inline constexpr const char* kKeyOpticaTelefono = "optica_telefono";
inline constexpr const char* kKeyOpticaRuc = "optica_ruc";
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

inline constexpr const char* kNombreInvalido = "Nombre inválido";
inline constexpr const char* kCorreoInvalido = "Correo inválido";

// The setters' values as the page sends them, read once at the api table; reading
// never fails. A text is stored as given, null as the empty text; anything else keeps
// the refusal `message` (InvalidFieldError), raised only after the owner check.
Checked<std::string> settingTextFromJson(const Json& value, const char* message);
// The phone's digits (normalizePhone), "" for none, or the refusal "Teléfono inválido".
Checked<std::string> settingPhoneFromJson(const Json& value);

// Owner-only `cuenta.opticas`; return null.
Json setOpticaNombre(Local& local, const CallContext& ctx, const Checked<std::string>& nombre);
inline Json setOpticaNombre(Local& local, const CallContext& ctx, const Json& nombre) {
  return setOpticaNombre(local, ctx, settingTextFromJson(nombre, kNombreInvalido));
}
Json setOpticaEmail(Local& local, const CallContext& ctx, const Checked<std::string>& email);
inline Json setOpticaEmail(Local& local, const CallContext& ctx, const Json& email) {
  return setOpticaEmail(local, ctx, settingTextFromJson(email, kCorreoInvalido));
}
// Stores normalizePhone of the text, or "" for none; "Teléfono inválido" stores nothing.
Json setOpticaTelefono(Local& local, const CallContext& ctx, const Checked<std::string>& telefono);
// The óptica's RUC: 11 digits (spaces, dots and dashes dropped) whose last digit checks
// the others, or "" / null to clear it.
inline constexpr const char* kRucInvalido = "RUC inválido";
inline constexpr const char* kRucSoloDigitos = "El RUC lleva solo números";
inline constexpr const char* kRucOnceDigitos = "El RUC tiene 11 dígitos";
inline constexpr const char* kRucNoValido = "RUC no válido: revisa los dígitos";
Checked<std::string> settingRucFromJson(const Json& value);
Json getOpticaRuc(Local& local, const CallContext& ctx);  // text; "" when missing
Json setOpticaRuc(Local& local, const CallContext& ctx, const Checked<std::string>& ruc);
inline Json setOpticaRuc(Local& local, const CallContext& ctx, const Json& ruc) {
  return setOpticaRuc(local, ctx, settingRucFromJson(ruc));
}
inline Json setOpticaTelefono(Local& local, const CallContext& ctx, const Json& telefono) {
  return setOpticaTelefono(local, ctx, settingPhoneFromJson(telefono));
}
// Truthiness of a page value, as the page means it: false, null, 0, NaN and "" are off.
// The switches below read the page's value through it, once, at the api table.
bool truthy(const Json& value);

Json setAllowUndo(Local& local, const CallContext& ctx, bool on);
Json setAllowAnularCobro(Local& local, const CallContext& ctx, bool on);
Json setAllowPrecioCompra(Local& local, const CallContext& ctx, bool on);
// Also sets `Local::requirePin` once the setting is stored.
Json setRequirePin(Local& local, const CallContext& ctx, bool on);
// A JSON value is read as `truthy` reads it (never through JSON's own conversion to
// bool, which refuses 1 and "x").
inline Json setAllowUndo(Local& local, const CallContext& ctx, const Json& on) {
  return setAllowUndo(local, ctx, truthy(on));
}
inline Json setAllowAnularCobro(Local& local, const CallContext& ctx, const Json& on) {
  return setAllowAnularCobro(local, ctx, truthy(on));
}
inline Json setAllowPrecioCompra(Local& local, const CallContext& ctx, const Json& on) {
  return setAllowPrecioCompra(local, ctx, truthy(on));
}
inline Json setRequirePin(Local& local, const CallContext& ctx, const Json& on) {
  return setRequirePin(local, ctx, truthy(on));
}

}  // namespace zelmora::services
