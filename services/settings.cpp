// Settings are read fresh on every call (no cache): two installations may share one
// shop database, and a switch changed on one must hold on the other at its next call.
// That includes `require_pin`: its service copy in `Local` is only the value of the last
// read, refreshed by the permission check before each decision (loadRequirePin).
#include "services/settings.h"

#include <cmath>

#include "domain/mappers.h"
#include "domain/roles.h"
#include "domain/validation.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"

namespace zelmora::services {
namespace {

// A change of the óptica's settings is an event of the whole óptica: its entity id is
// the setting's key, and it is recorded at the active branch only as where it was made.
Json setSwitch(Local& local, const CallContext& ctx, const char* key, bool on) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  local.db.transaction([&] {
    writeSetting(local, key, on ? "1" : "0");
    writeAudit(local, actor.id, audit::kUpdate, audit::kSetting, key);
  });
  return nullptr;
}

// The owner check first, so a refused member never learns what was wrong with the value.
Json setText(Local& local, const CallContext& ctx, const char* key, const Checked<std::string>& value) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  const std::string& text = value.get();
  local.db.transaction([&] {
    writeSetting(local, key, text);
    writeAudit(local, actor.id, audit::kUpdate, audit::kSetting, key);
  });
  return nullptr;
}

}  // namespace

Checked<std::string> settingTextFromJson(const Json& value, const char* message) {
  if (value.is_string()) return Checked<std::string>(value.get<std::string>());
  if (value.is_null()) return Checked<std::string>(std::string());
  return Checked<std::string>::of([message]() -> std::string { throw domain::InvalidFieldError(message); });
}

Checked<std::string> settingPhoneFromJson(const Json& value) {
  return Checked<std::string>::of([&] { return domain::normalizePhone(value).value_or(""); });
}

bool truthy(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) {
    const double d = value.get<double>();
    return d != 0 && !std::isnan(d);
  }
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  if (value.is_null() || value.is_discarded()) return false;
  return true;  // lists and objects
}

std::optional<std::string> readSetting(Local& local, std::string_view key) {
  const Json rows = local.db.select("SELECT value FROM app_settings WHERE key = $1",
                                    Json::array({std::string(key)}));
  if (rows.empty() || !rows[0]["value"].is_string()) return std::nullopt;
  return rows[0]["value"].get<std::string>();
}

void writeSetting(Local& local, std::string_view key, std::string_view value) {
  local.db.execute(
      "INSERT INTO app_settings (key, value) VALUES ($1, $2)"
      " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
      Json::array({std::string(key), std::string(value)}));
}

bool settingFlag(Local& local, std::string_view key) { return readSetting(local, key) == "1"; }

bool loadRequirePin(Local& local) {
  local.requirePin = settingFlag(local, kKeyRequirePin);
  return local.requirePin;
}

domain::Optica localOpticaRecord(Local& local) {
  domain::Optica o;
  o.id = kLocalOpticaId;
  o.nombre = readSetting(local, kKeyOpticaNombre).value_or(kDefaultOpticaNombre);
  o.email = readSetting(local, kKeyOpticaEmail).value_or("");
  o.telefono = readSetting(local, kKeyOpticaTelefono).value_or("");
  o.ruc = readSetting(local, kKeyOpticaRuc).value_or("");
  o.created_at = "";
  o.activo = 1;
  o.allow_undo = settingFlag(local, kKeyAllowUndo) ? 1 : 0;
  o.allow_anular_cobro = settingFlag(local, kKeyAllowAnularCobro) ? 1 : 0;
  o.allow_precio_compra = settingFlag(local, kKeyAllowPrecioCompra) ? 1 : 0;
  o.require_pin = settingFlag(local, kKeyRequirePin) ? 1 : 0;
  return o;
}

Json localOptica(Local& local) { return domain::toJson(localOpticaRecord(local)); }

Json getOpticaNombre(Local& local, const CallContext&) {
  return readSetting(local, kKeyOpticaNombre).value_or(kDefaultOpticaNombre);
}
Json getOpticaEmail(Local& local, const CallContext&) {
  return readSetting(local, kKeyOpticaEmail).value_or("");
}
Json getOpticaTelefono(Local& local, const CallContext&) {
  return readSetting(local, kKeyOpticaTelefono).value_or("");
}

Json getOpticaRuc(Local& local, const CallContext&) { return readSetting(local, kKeyOpticaRuc).value_or(""); }

Json setOpticaRuc(Local& local, const CallContext& ctx, const Checked<std::string>& ruc) {
  return setText(local, ctx, kKeyOpticaRuc, ruc);
}

Checked<std::string> settingRucFromJson(const Json& value) {
  return Checked<std::string>::of([&]() -> std::string {
    if (value.is_null()) return std::string();
    if (!value.is_string()) throw domain::InvalidFieldError(kRucInvalido);
    // Spaces, dots and dashes are how people group the digits when they type them.
    std::string digits;
    for (const char c : value.get_ref<const std::string&>()) {
      if (c >= '0' && c <= '9') {
        digits += c;
      } else if (c != ' ' && c != '.' && c != '-') {
        throw domain::InvalidFieldError(kRucSoloDigitos);
      }
    }
    if (digits.empty()) return digits;  // cleared
    if (digits.size() != 11) throw domain::InvalidFieldError(kRucOnceDigitos);
    // The last digit checks the ten before it (weights 5 4 3 2 7 6 5 4 3 2, modulo 11):
    // a mistyped digit is caught here rather than on every printed note.
    static constexpr int kWeights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i) sum += (digits[i] - '0') * kWeights[i];
    const int check = (11 - sum % 11) % 10;
    const std::string_view kind(digits.data(), 2);
    const bool knownKind = kind == "10" || kind == "15" || kind == "16" || kind == "17" || kind == "20";
    if (!knownKind || check != digits[10] - '0') throw domain::InvalidFieldError(kRucNoValido);
    return digits;
  });
}

Json setOpticaNombre(Local& local, const CallContext& ctx, const Checked<std::string>& nombre) {
  return setText(local, ctx, kKeyOpticaNombre, nombre);
}

Json setOpticaEmail(Local& local, const CallContext& ctx, const Checked<std::string>& email) {
  return setText(local, ctx, kKeyOpticaEmail, email);
}

Json setOpticaTelefono(Local& local, const CallContext& ctx, const Checked<std::string>& telefono) {
  return setText(local, ctx, kKeyOpticaTelefono, telefono);
}

Json setAllowUndo(Local& local, const CallContext& ctx, bool on) {
  return setSwitch(local, ctx, kKeyAllowUndo, on);
}
Json setAllowAnularCobro(Local& local, const CallContext& ctx, bool on) {
  return setSwitch(local, ctx, kKeyAllowAnularCobro, on);
}
Json setAllowPrecioCompra(Local& local, const CallContext& ctx, bool on) {
  return setSwitch(local, ctx, kKeyAllowPrecioCompra, on);
}

Json setRequirePin(Local& local, const CallContext& ctx, bool on) {
  setSwitch(local, ctx, kKeyRequirePin, on);
  // Only after the commit: a failed write must leave the service copy as it was.
  local.requirePin = on;
  return nullptr;
}

}  // namespace zelmora::services
