// Runs one operation of the shop (the local program's own, api/local_backend.h) on an
// óptica's schema, as the acting staff member of the request's headers.
//
// What the local program keeps in memory between calls is read from PostgreSQL at every
// call, so a change made through one thread, process or counter holds at once in every
// other: the PIN-required switch (the óptica's settings) and the owner's elevation
// grants (hub/elevation_grants.h: the one the request names, while the session that
// made it lives; a grant `elevate` adds is bound to the request's session, one that
// `bloquear` or expiry ends is deleted). The active branch is the request's
// X-Sucursal-Id (already checked to be the óptica's).
// Errors: the service's own kinds, each with its status for the answer (statusOf).
// Thread-safety: one call uses one connection.
#pragma once

#include <optional>
#include <string>

#include "hub/hub_routes.h"
#include "services/local.h"
#include "storage/postgres_database.h"

namespace zelmora::hub {

// REQUIRES: `db` points at the óptica's schema (enterOptica). `sessionToken`: the bearer
// token of the request's session.
storage::Json runShopOperation(storage::PostgresDatabase& db, const std::string& opticaId,
                               const std::optional<std::string>& sucursalId, const RoutedCall& call,
                               const services::CallContext& ctx, const std::string& sessionToken);

// The answer status of an error of the shop's operations: its own for ApiError, 422 for
// a refused field, 403 for a missing permission, 400 for any other refusal.
int statusOf(const std::exception& error);

}  // namespace zelmora::hub
