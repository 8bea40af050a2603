// The local backend's state and the call context every operation receives.
//
// `Local` owns what the local backend keeps in memory for the life of the process:
// the service copy of the PIN-required switch, the elevation tokens it issued (with
// their expiry), the active branch. It borrows the shop database, the client store
// and the clock. Every operation is a free function
//     Result op(Local&, const CallContext&, <typed input>)
// that runs its guard first (the guard commits its own writes: failed-PIN count, lock,
// `pin_failed` event), then validates all input, then does its work inside one
// `db.transaction`. Its input was read once from the call's JSON by the api's
// operation table; its result is a typed record of domain/records.h (or a list, an id,
// or a small JSON value where the answer is not a record), written as JSON text only
// at the api edge. Failures are the error kinds of domain/errors.h.
// Thread-safety: none; the database worker is the only caller.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "domain/clock.h"
#include "storage/client_store.h"
#include "storage/database.h"

namespace zelmora::services {

using Json = nlohmann::ordered_json;

// What the page sends with each call (the remote service gets the same as headers).
struct CallContext {
  std::optional<std::string> actorId;
  std::optional<std::string> actorPin;
  std::optional<std::string> elevationToken;
  // Names one user action for the multi-shop service, so that a write repeated after a
  // lost answer is applied once (the page keeps it until the action succeeds). Local
  // writes ignore it: their answer cannot be lost between core and database.
  std::optional<std::string> idempotencyKey;
};

struct ElevationGrant {
  std::string staffId;       // may be empty: the implicit owner
  std::int64_t expiresAtMs;  // clock time at which the grant ends
};

inline constexpr const char* kLocalOpticaId = "local-optica";
inline constexpr const char* kImplicitOwnerId = "local-dueno";

struct Local {
  // A shop's own SQLite file.
  Local(storage::Database& database, storage::ClientStore& clientStore, const domain::Clock& clk)
      : db(database), file(&database), store(clientStore), clock(clk) {}
  // An óptica's tables on another engine (the multi-shop service): no file of its own.
  Local(storage::SqlHandle& handle, storage::ClientStore& clientStore, const domain::Clock& clk)
      : db(handle), store(clientStore), clock(clk) {}

  storage::SqlHandle& db;
  // The SQLite file behind `db`, for what only a file has (backups); null otherwise.
  storage::Database* file = nullptr;
  storage::ClientStore& store;
  const domain::Clock& clock;

  bool requirePin = false;                              // service copy of `require_pin`
  std::map<std::string, ElevationGrant> elevations;     // token -> grant, issued by `elevate`
  std::optional<std::string> activeSucursalId;          // mirrored in the store
  // Set by a caller that runs a whole operation inside a transaction of its own and
  // commits it whatever the operation answers (the multi-shop service's remembered
  // writes): the guard's own writes then hold on a refusal, as they do when committed
  // alone, so the guard may run inside that transaction.
  bool callerCommitsRefusals = false;
};

}  // namespace zelmora::services
