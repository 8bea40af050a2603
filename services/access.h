// Permission check of the local backend (roles, capabilities, acting staff, elevation).
//
// Every guarded operation calls `requireCapability` first, before any read or write of
// its own. The check commits its own writes (failed-PIN count, lock time, the
// `pin_failed` audit event) before it throws, so a refused call still records the
// failed PIN; the operation's transaction starts only after the check returned.
// Refusals are domain::ApiError (401/403) with the shop's messages.
// Thread-safety: none (database worker only).
#pragma once

#include <string>
#include <string_view>

#include "services/local.h"

namespace zelmora::services {

struct Actor {
  std::string id;    // staff id, or "local-dueno" for the implicit owner
  std::string role;  // "dueno" | "vendedor" | "optometra"
};

// Returns the staff id the operation is attributed to (the audit actor).
std::string requireCapability(Local& local, const CallContext& ctx, std::string_view capability,
                              bool ownerOnly = false);

// The elevated owner's id ("local-dueno" when PINs are off or no id was recorded);
// throws ApiError 403 "Requiere PIN de dueño" when PINs are on and no elevation is held.
std::string requireOwnerElevation(Local& local, const CallContext& ctx);

// PINs off, or the context carries an unexpired elevation token issued by `elevate`.
bool isElevated(const Local& local, const CallContext& ctx);

// The acting member (PIN-free or PIN-verifying variant, by the service copy of the switch).
Actor resolveActor(Local& local, const CallContext& ctx);

// Purchase-price visibility of the service layer (never throws).
bool canSeePurchasePriceFor(Local& local, const CallContext& ctx);

}  // namespace zelmora::services
