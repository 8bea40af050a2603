// The boot decision: which full-window screen the page shows at start and after each
// full-window screen completes. Host operation `boot.decide` (no arguments; the ctx
// may carry an elevation token, which the local `getMe` honours).
//
// Answer (the "data" of `boot.decide`), always all six members:
//   {
//     "kind": "setup" | "pin" | "login" | "picker" | "app",
//     "remote": bool,                  // the backend this decision selected
//     "offline": bool,                 // the offline indicator after the decision
//     "requirePin": bool,              // what the page's PIN-required flag becomes
//                                      // (applyPinRequirement of "me"; false without "me")
//     "activeOpticaId": string | null, // "me".activeOpticaId, else the stored active óptica
//     "me": Me | null                  // the last getMe answer the decision read
//   }
//   setup  — local: no active branch yet; remote: the account has no óptica.
//   pin    — the PIN is required and the owner has none yet.
//   login  — remote only: no session token, token refused (401/403), or no connection
//            and no óptica remembered.
//   picker — remote only: several ópticas and none remembered ("me" lists them).
//   app    — the application (remote offline: "offline" true and "me" null).
//
// Local boot (no remote base URL): select the local backend, `initDb`, `hasSetup`,
// `getMe`; any error fails the decision with that error (the page shows it on its
// start-up failure screen). Remote boot: never fails; errors lead to `login` or to an
// offline `app` as described in boot.cpp.
// Thread-safety: as the facade (one caller at a time).
#pragma once

#include <nlohmann/json.hpp>

#include "services/local.h"

namespace zelmora::api {

class Facade;
using Json = nlohmann::ordered_json;

Json decideBoot(Facade& facade, const services::CallContext& ctx);

// applyPinRequirement: the `require_pin` of the record's active óptica (the entry whose
// id is `activeOpticaId`, else the first entry); false when there is none.
bool pinRequirementOf(const Json& me);

}  // namespace zelmora::api
