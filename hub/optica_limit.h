// How many ópticas one account may create (`hub serve --max-opticas`): each costs a
// schema of ~20 tables and ~1 MB, so an account left unbounded could fill the database
// (200 in 9 s were made by one script). Counted as the ópticas the account owns.
// Thread-safety: none of its own; each call uses the handle it is given.
#pragma once

#include <cstddef>
#include <string>

#include "storage/postgres_database.h"

namespace zelmora::hub {

inline constexpr std::size_t kDefaultMaxOpticas = 20;

// "Tu cuenta ya tiene el máximo de N ópticas."
std::string opticaLimitMessage(std::size_t limit);

// Throws HubError 403 when the account already owns `limit` ópticas. Inside a
// transaction, concurrent creations by the same account wait for each other.
void checkOpticaLimit(storage::PostgresDatabase& db, const std::string& accountId, std::size_t limit);

}  // namespace zelmora::hub
