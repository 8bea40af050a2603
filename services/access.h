// Permission check of the local backend (roles, capabilities, acting staff, elevation).
//
// Every guarded operation calls `requireCapability` first, before any read or write of
// its own. The check commits its own writes (failed-PIN count, lock time, the
// `pin_failed` audit event) before it throws, so a refused call still records the
// failed PIN; the operation's transaction starts only after the check returned.
// Refusals are domain::ApiError (401/403) with the shop's messages.
//
// Who acts (the CallContext is what the page sends with the call):
//   PINs off: the context's actor, else the current staff stored for the local óptica
//     (`optica_current_staff:local-optica`), else the implicit owner "local-dueno"; an
//     id that is not an active, undeleted member also falls back to the implicit owner.
//   PINs on: the context's actor and PIN, verified (counted, locked after 5 failures).
// Elevation: a token in the context is an elevation only when `elevate` issued it and
// it has not expired (Local::elevations, 300000 ms from the injected clock).
// Thread-safety: none (database worker only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "domain/roles.h"  // the capability names every guarded operation passes
#include "services/client_store_keys.h"
#include "services/local.h"

namespace zelmora::services {

struct Actor {
  std::string id;    // staff id, or "local-dueno" for the implicit owner
  std::string role;  // as stored: "dueno" | "vendedor" | "optometra" (any other value has no capability)
};

inline constexpr std::int64_t kElevationMs = 300000;
inline constexpr std::int64_t kPinLockMs = 300000;
inline constexpr int kPinMaxFailures = 5;

inline constexpr const char* kRequierePinDeDueno = "Requiere PIN de dueño";
inline constexpr const char* kConfirmaQuienRegistra = "Confirma quién registra";
inline constexpr const char* kPersonaDesactivada = "Persona desactivada";
inline constexpr const char* kPinBloqueado = "PIN bloqueado. Espera unos minutos";
inline constexpr const char* kConfiguraTuPin = "Configura tu PIN primero";
inline constexpr const char* kPinIncorrecto = "PIN incorrecto";

// The guard. Resolves the acting member once (with PINs on: one PIN verification) and
// returns it; the operation uses that result for everything else it needs to know about
// who acts (its audit actor, a second capability, an owner-only step, whether it may see
// purchase prices) instead of resolving again.
// With `ownerOnly` and PINs on the open elevation is the authority: the result is the
// elevated owner (role "dueno"), whoever is in the actor slot.
// REQUIRES: not inside local.db.transaction (the guard's own writes must commit).
Actor requireCapability(Local& local, const CallContext& ctx, std::string_view capability,
                        bool ownerOnly = false);

// A further capability of an actor the guard already returned: 403 when its role lacks it.
void requireAlsoCapability(const Actor& actor, std::string_view capability);

// The elevated owner's id ("local-dueno" when PINs are off or no id was recorded);
// throws ApiError 403 "Requiere PIN de dueño" when PINs are on and no elevation is held.
std::string requireOwnerElevation(Local& local, const CallContext& ctx);

// PINs off, or the context carries an unexpired elevation token issued by `elevate`.
bool isElevated(const Local& local, const CallContext& ctx);

// The grant of the context's token when `elevate` issued it and it is still running.
const ElevationGrant* heldElevation(const Local& local, const CallContext& ctx);
// Forgets the grants whose time is up.
void dropExpiredElevations(Local& local);

// The acting member (PIN-free or PIN-verifying variant, by the service copy of the switch).
// REQUIRES (PINs on): not inside local.db.transaction, or a failed PIN is rolled back with it.
Actor resolveActor(Local& local, const CallContext& ctx);

// The PIN-verifying variant, whatever the switch (used by `elevate`): 401 "Confirma quién
// registra", 403 "Persona desactivada", 403 "PIN bloqueado. Espera unos minutos",
// 403 "Configura tu PIN primero", 401 "PIN incorrecto". A wrong PIN is counted and
// recorded (committed) before the refusal is thrown; a right one clears count and lock.
Actor verifyActorPin(Local& local, std::string_view staffId, std::string_view pin);

// Purchase-price visibility of the service layer (never throws).
bool canSeePurchasePriceFor(Local& local, const CallContext& ctx);
// The same for the member a (not owner-only) guard returned for this context: no second
// resolution, so no second PIN verification.
bool canSeePurchasePriceFor(Local& local, const CallContext& ctx, const Actor& guarded);

// `capabilities` of the local Me record: the owner's whole list when PINs are off or an
// elevation is held, else none.
std::vector<std::string> meCapabilities(const Local& local, const CallContext& ctx);

}  // namespace zelmora::services
