// Runs one operation of the shop (the local program's own, api/local_backend.h) on an
// óptica's schema, as the acting staff member of the request's headers.
//
// What the local program keeps in memory between calls lives here per óptica, shared
// by the service's threads: the elevation grants `elevate` issues (and `bloquear` or
// their expiry ends). The PIN-required switch is read from the óptica's settings at
// every call, so a switch made through one thread, process or counter holds at once in
// every other. The active branch is the request's X-Sucursal-Id (already checked to be
// the óptica's).
// Errors: the service's own kinds, each with its status for the answer (statusOf).
// Thread-safety: `OpticaStates` is safe from any thread; one call uses one connection.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hub/hub_routes.h"
#include "services/local.h"
#include "storage/postgres_database.h"

namespace zelmora::hub {

class OpticaStates {
 public:
  using Grants = std::map<std::string, services::ElevationGrant>;
  // A copy of the óptica's grants now.
  Grants grants(const std::string& opticaId);
  // Records what one call changed: grants it added, and grants it ended (present in
  // `before` and gone from `after`). Grants other calls changed meanwhile stay.
  void apply(const std::string& opticaId, const Grants& before, const Grants& after);

 private:
  std::mutex mutex_;
  std::map<std::string, Grants> byOptica_;
};

// REQUIRES: `db` points at the óptica's schema (enterOptica).
storage::Json runShopOperation(storage::PostgresDatabase& db, OpticaStates& states, const std::string& opticaId,
                               const std::optional<std::string>& sucursalId, const RoutedCall& call,
                               const services::CallContext& ctx);

// The answer status of an error of the shop's operations: its own for ApiError, 422 for
// a refused field, 403 for a missing permission, 400 for any other refusal.
int statusOf(const std::exception& error);

}  // namespace zelmora::hub
