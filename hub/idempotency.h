// Remembered answers of writes, so that a write sent twice is applied once.
//
// A write (POST, PATCH, PUT, DELETE) carrying an `Idempotency-Key` header runs through
// `runOnce`: the key, the write and its answer share one transaction.
//   1. A transaction-scoped advisory lock on (account, key): a repeat while the first
//      runs cannot take it and answers 409 (the client retries a moment later).
//   2. The key's row is claimed (INSERT … ON CONFLICT DO NOTHING). A row already there
//      with a stored answer: that answer, not run again; the same key with another
//      request (method, path, óptica and branch headers, body): 422, a client bug never
//      answered with someone else's result.
//   3. The write runs; a success (2xx) stores its answer under the key, a refusal
//      deletes the row (it applied nothing, and the same request may run again once its
//      cause is mended: stock entered, a PIN corrected); both commit with the write.
// So nothing is ever half done: a process killed or a database restarted before the
// COMMIT leaves neither the write nor the key (the next press runs it); after the COMMIT
// both are there (the next press gets the stored answer, even when the first answer was
// lost on its way). No key waits out its 24 hours. Keys are kept kKeepHours hours.
// A write that cannot run inside a transaction (creating an óptica runs the migration
// runner, which opens its own) takes `Scope::Apart`: the claim commits first, the write
// runs, then its answer is kept; a claim left without an answer by a process that died
// is taken over after kClaimLeaseSeconds instead of answering 409 for a day.
// Per transaction only (no session state), so it holds behind a pooler in transaction
// mode and across processes.
// Thread-safety: none of its own; each call uses the handle it is given.
#pragma once

#include <functional>
#include <string>

#include "storage/postgres_database.h"

namespace zelmora::hub {

inline constexpr int kKeepHours = 24;
inline constexpr int kClaimLeaseSeconds = 120;

enum class Scope { OneTransaction, Apart };
inline constexpr const char* kTextKeyInUse = "Esta operación ya se está procesando. Espera un momento.";
inline constexpr const char* kTextKeyReused = "La clave de la operación ya se usó para otra petición.";

struct StoredAnswer {
  int status = 0;
  std::string body;
};

// Runs `write` at most once per (account, key) as above and returns its answer, or the
// stored one. `write` runs inside the transaction (its own transactions nest as
// savepoints) and must be repeatable: a serialization failure runs it again. Throws
// HubError 400 (a malformed key), 409, 422; an exception of `write` rolls everything back.
StoredAnswer runOnce(storage::PostgresDatabase& db, const std::string& accountId, const std::string& key,
                     const std::string& requestText, const std::function<StoredAnswer()>& write,
                     Scope scope = Scope::OneTransaction);

}  // namespace zelmora::hub
