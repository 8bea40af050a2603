// The demo shop of the set-up wizard: six items with stock, two suppliers, four
// brands, six fictitious patients and four back-dated sales at one branch, so that a
// new user can try every screen at once. The data is the program's own (invented).
//
// Needs: a migrated database with the default categories; the branch to seed.
// Guarantees: never mixes with real data — the seed does nothing when the catalog has
//   any item (active or not), the patients step nothing when any patient exists. Each
//   runs in one transaction (joining the caller's), taken with the write lock first,
//   so of two runs started together on the same file (two installations, or two calls
//   in a row) exactly one creates the data and the other finds it and stops.
// Thread-safety: none (database worker only); see above for other connections.
#pragma once

#include <string>

#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kDemoSupplierText = "Stock inicial";
inline constexpr const char* kDemoReference = "Carga demo";

// Items, stock, suppliers, brands, then the patients step, at branch `sucursalId`.
void seedDemo(Local& local, const std::string& sucursalId);
// Patients and sales only (tops up the frames' stock first when needed).
void seedDemoPatients(Local& local, const std::string& sucursalId);

// The instant `daysAgo` calendar days before today (local date of the clock) at
// hh:mm:00.000 local time, as ISO-8601 UTC.
std::string backdatedIso(const domain::Clock& clock, int daysAgo, int hour, int minute);

}  // namespace zelmora::services
