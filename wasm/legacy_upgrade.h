// Bringing a snapshot of the earlier in-page routine under the migration list.
//
// The earlier in-page engine kept no bookkeeping table: it created what was missing at
// every open (its "upgrade"), so its snapshots hold the tables of versions 1 to 17 of
// the shop's list in its own shape (columns added by ALTER carry no foreign keys, some
// seeds are absent). `upgradeLegacyDatabase` runs that same routine once more, which is
// harmless on any such snapshot, then records versions 1 to kLegacyVersion as applied
// (with the checksums of their texts), so that the checksummed migrations take over
// from there: the caller then applies the list, which runs 18 onwards.
// REQUIRES: `db` has no `_schema_migrations` table and is used by nobody else.
// Errors: storage::DatabaseError when a step that must not fail fails (the default
// categories and the recording); nothing is recorded then.
#pragma once

#include <cstdint>

#include "storage/database.h"

namespace zelmora::wasm {

// The last version of the list that the earlier routine's schema holds.
inline constexpr std::int64_t kLegacyVersion = 17;

void upgradeLegacyDatabase(storage::Database& db);

}  // namespace zelmora::wasm
