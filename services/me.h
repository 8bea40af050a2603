// The local backend's session record (`Me`), its one óptica and the owner-only sign-out.
//
// The local backend has one fixed user ("local-user"), client ("local-client") and shop
// ("local-optica"), all named from the settings; there is no sign-in.
// Thread-safety: none (database worker only).
#pragma once

#include <vector>

#include "domain/records.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kLocalUserId = "local-user";
inline constexpr const char* kLocalClientId = "local-client";

// user {id, email (the shop's e-mail, or "local" when empty), nombre}, client, opticas,
// activeOpticaId, needsPinSetup (PINs on and the owner has no PIN; makes sure the owner
// row exists), elevated (PINs off or the context's elevation held), capabilities.
domain::Me getMe(Local& local, const CallContext& ctx);
// The one local Optica, in a list.
std::vector<domain::Optica> listOpticas(Local& local, const CallContext& ctx);
// Only the owner-only check of `cuenta.logout`; the caller clears the session. null.
Json logout(Local& local, const CallContext& ctx);

}  // namespace zelmora::services
