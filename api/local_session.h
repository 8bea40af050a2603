// The session operations of the local backend that are not services of their own.
//
// The local backend has one fixed user, client and óptica built from the shop
// settings (services/me.h): no sign-in and no óptica choice. So `login` is refused and
// `selectOptica` does nothing.
// Thread-safety: stateless.
#pragma once

#include "services/local.h"

namespace zelmora::api {

using Json = nlohmann::ordered_json;

inline constexpr const char* kModoLocalSinLogin = "El modo local no usa inicio de sesión";

// Fails with ServiceError "El modo local no usa inicio de sesión", whatever the arguments.
Json localLogin(services::Local& local, const services::CallContext& ctx, Json email,
                Json password);

// Does nothing: the local backend has exactly one óptica.
void localSelectOptica(services::Local& local, const services::CallContext& ctx,
                       Json opticaId);

}  // namespace zelmora::api
