// Remembered answers of writes, so that a write sent twice is applied once.
//
// A write (POST, PATCH, PUT, DELETE) carrying an `Idempotency-Key` header claims the
// key for its account before it runs. The first request runs and its answer (status
// and body) is stored under the key; a repeat with the same method, path, óptica and
// branch headers and body gets that stored answer without running again; a repeat while
// the first is still running gets 409; the same key with a different request gets 422
// (a client bug, never silently answered with someone else's result). Only successful
// answers are kept: a refusal (any status outside 2xx) applied nothing, so it releases
// the key and the same request may run again once its cause is mended. Keys are kept
// kKeepHours hours.
// Thread-safety: none of its own; the claim is a single INSERT, so two concurrent
// requests with one key cannot both run.
#pragma once

#include <optional>
#include <string>

#include "storage/postgres_database.h"

namespace zelmora::hub {

inline constexpr int kKeepHours = 24;
inline constexpr const char* kTextKeyInUse = "Esta operación ya se está procesando. Espera un momento.";
inline constexpr const char* kTextKeyReused = "La clave de la operación ya se usó para otra petición.";

struct StoredAnswer {
  int status = 0;
  std::string body;
};

// Claims `key`; returns the answer to send instead of running when the key is known.
// Throws HubError 409 / 422 as above. `db` in the service's schema.
std::optional<StoredAnswer> claimKey(storage::PostgresDatabase& db, const std::string& accountId,
                                     const std::string& key, const std::string& requestText);

// Stores the answer of a claimed key, or releases the claim (see above).
void finishKey(storage::PostgresDatabase& db, const std::string& accountId, const std::string& key,
               int status, const std::string& body);

}  // namespace zelmora::hub
