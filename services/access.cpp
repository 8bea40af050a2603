// The permission check.
//
// PIN lockout of one member (columns `failed_pin_count`, `locked_until`):
//   clear (count 0, no lock)
//     -- wrong PIN --> counting (count 1..4): 401 "PIN incorrecto"
//     -- fifth consecutive wrong PIN --> locked (count >= 5, locked_until = now + 5 min):
//        403 "PIN bloqueado. Espera unos minutos"; while locked even the right PIN is
//        refused and the count stays.
//   locked -- time passes --> expired lock (count still >= 5): the next wrong PIN locks
//        again at once; a right PIN clears.
//   any state -- right PIN, patchStaff, setOwnPin (owner) --> clear.
// Every wrong PIN also writes a `pin_failed` event. Count, lock and event are committed
// together in their own transaction before the refusal is thrown, which is why the
// guard must run before (outside) the operation's transaction.
// Several processes may share the shop file, so the count is never carried over from the
// first read (the PIN derivation takes long enough for another process to count in
// between): the failure is counted by reading the row again inside a write transaction,
// which holds the file's write lock, and a lock that appeared meanwhile refuses as such.
//
// PIN-required switch: every decision reads the stored `require_pin` first
// (loadRequirePin), so a process started before the owner turned PINs on, here or in
// another process on the same file, never keeps deciding on the old value.
//
// Elevation grant (Local::elevations, token -> owner id and expiry):
//   none -- elevate (owner's verified PIN) --> held until now + 300000 ms
//   held -- clock reaches the expiry --> gone (no event; pruned when next seen)
//   held -- bloquear with that token --> gone (event `elevation_end`)
#include "services/access.h"

#include <cassert>
#include <optional>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/roles.h"
#include "domain/validation.h"
#include "services/audit.h"
#include "services/pin.h"
#include "services/settings.h"

namespace zelmora::services {
namespace {

Actor implicitOwner() { return Actor{kImplicitOwnerId, domain::kRoleDueno}; }

std::optional<std::string> nonEmpty(const std::optional<std::string>& s) {
  if (s && !s->empty()) return s;
  return std::nullopt;
}

void checkCapability(std::string_view role, std::string_view capability) {
  try {
    domain::assertCapability(role, capability);
  } catch (const domain::ForbiddenError& e) {
    throw domain::ApiError(403, e.what());
  }
}

std::string roleOf(const Json& row) {
  const Json* role = domain::member(row, "role");
  return role && role->is_string() ? role->get<std::string>() : "";
}

Actor resolvePinFree(Local& local, const CallContext& ctx) {
  std::optional<std::string> id = nonEmpty(ctx.actorId);
  if (!id) {
    // A store that cannot be read means nobody was chosen: the implicit owner acts.
    try {
      id = nonEmpty(local.store.get(kKeyCurrentStaffLocal));
    } catch (const std::exception&) {
      id.reset();
    }
  }
  if (!id) return implicitOwner();
  const Json rows = local.db.select(
      "SELECT id, role FROM staff WHERE id = $1 AND activo = 1 AND eliminado = 0",
      Json::array({*id}));
  if (rows.empty()) return implicitOwner();
  return Actor{*id, roleOf(rows[0])};
}

// The lock time of a staff row as stored: running (true) when set and later than now,
// or when it cannot be read (refusing is the safe side).
bool lockRunning(const Json& lockedUntil, std::int64_t nowMs) {
  if (!lockedUntil.is_string()) return false;
  const auto until = domain::parseTimestamp(lockedUntil.get<std::string>());
  return !until || *until > nowMs;
}

Json lockState(Local& local, const std::string& id) {
  const Json rows = local.db.select(
      "SELECT failed_pin_count, locked_until FROM staff WHERE id = $1", Json::array({id}));
  return rows.empty() ? Json::object() : rows[0];
}

// The refusal of a wrong PIN, returned for the caller to throw. Counting the failure
// (and locking at the fifth) is part of refusing: it is committed here, before the
// caller throws, so the refusal always leaves its trace.
domain::ApiError wrongPinRefusal(Local& local, const std::string& id) {
  const std::int64_t now = local.clock.nowMs();
  bool locked = false;
  local.db.transaction([&] {
    const Json state = lockState(local, id);
    // Another process locked the member while this PIN was being checked: the lock
    // refuses, and as with any call during a lock the count is not touched.
    if (lockRunning(state.value("locked_until", Json()), now)) {
      locked = true;
      return;
    }
    const int count = static_cast<int>(domain::toNumber(state.value("failed_pin_count", Json()), 0)) + 1;
    locked = count >= kPinMaxFailures;
    local.db.execute(
        "UPDATE staff SET failed_pin_count = $2, locked_until = $3 WHERE id = $1",
        Json::array({id, count, locked ? Json(domain::nowIso(now + kPinLockMs)) : Json()}));
    writeAudit(local, id, "pin_failed", "staff", id);
  });
  if (locked) return domain::ApiError(403, kPinBloqueado);
  return domain::ApiError(401, kPinIncorrecto);
}

}  // namespace

Actor verifyActorPin(Local& local, std::string_view staffId, std::string_view pin) {
  if (staffId.empty() || pin.empty()) throw domain::ApiError(401, kConfirmaQuienRegistra);
  const std::string id(staffId);
  const Json rows = local.db.select(
      "SELECT id, role, pin_hash, activo, eliminado, failed_pin_count, locked_until"
      " FROM staff WHERE id = $1",
      Json::array({id}));
  if (rows.empty()) throw domain::ApiError(403, kPersonaDesactivada);
  const Json& row = rows[0];
  if (domain::toNumber(row["activo"], 1) != 1 || domain::toNumber(row["eliminado"], 0) == 1) {
    throw domain::ApiError(403, kPersonaDesactivada);
  }
  const bool hasLock = row["locked_until"].is_string();
  if (lockRunning(row["locked_until"], local.clock.nowMs())) throw domain::ApiError(403, kPinBloqueado);
  const std::string hash = row["pin_hash"].is_string() ? row["pin_hash"].get<std::string>() : "";
  if (hash.empty()) throw domain::ApiError(403, kConfiguraTuPin);
  const double failures = domain::toNumber(row["failed_pin_count"], 0);
  if (!isPinFormat(pin) || !verifyPin(pin, hash)) throw wrongPinRefusal(local, id);
  if (failures != 0 || hasLock) {
    bool lockedMeanwhile = false;
    local.db.transaction([&] {
      // A lock set by another process while this PIN was checked still holds.
      if (lockRunning(lockState(local, id).value("locked_until", Json()), local.clock.nowMs())) {
        lockedMeanwhile = true;
        return;
      }
      local.db.execute(
          "UPDATE staff SET failed_pin_count = 0, locked_until = NULL WHERE id = $1",
          Json::array({id}));
    });
    if (lockedMeanwhile) throw domain::ApiError(403, kPinBloqueado);
  }
  return Actor{id, roleOf(row)};
}

Actor resolveActor(Local& local, const CallContext& ctx) {
  if (!loadRequirePin(local)) return resolvePinFree(local, ctx);
  return verifyActorPin(local, ctx.actorId.value_or(""), ctx.actorPin.value_or(""));
}

const ElevationGrant* heldElevation(const Local& local, const CallContext& ctx) {
  if (!ctx.elevationToken || ctx.elevationToken->empty()) return nullptr;
  auto it = local.elevations.find(*ctx.elevationToken);
  if (it == local.elevations.end()) return nullptr;
  if (local.clock.nowMs() >= it->second.expiresAtMs) return nullptr;
  return &it->second;
}

void dropExpiredElevations(Local& local) {
  const std::int64_t now = local.clock.nowMs();
  for (auto it = local.elevations.begin(); it != local.elevations.end();) {
    if (now >= it->second.expiresAtMs) {
      it = local.elevations.erase(it);
    } else {
      ++it;
    }
  }
}

bool isElevated(const Local& local, const CallContext& ctx) {
  return !local.requirePin || heldElevation(local, ctx) != nullptr;
}

std::string requireOwnerElevation(Local& local, const CallContext& ctx) {
  dropExpiredElevations(local);
  if (!loadRequirePin(local)) return kImplicitOwnerId;
  const ElevationGrant* grant = heldElevation(local, ctx);
  if (!grant) throw domain::ApiError(403, kRequierePinDeDueno);
  return grant->staffId.empty() ? std::string(kImplicitOwnerId) : grant->staffId;
}

Actor requireCapability(Local& local, const CallContext& ctx, std::string_view capability,
                        bool ownerOnly) {
  assert((!local.db.inTransaction() || local.callerCommitsRefusals) &&
         "the guard commits its own writes: call it first");
  if (ownerOnly) {
    if (loadRequirePin(local)) {
      // The open elevation is the authority: no acting member and no PIN needed.
      Actor owner{requireOwnerElevation(local, ctx), domain::kRoleDueno};
      checkCapability(owner.role, capability);
      return owner;
    }
    const Actor actor = resolvePinFree(local, ctx);
    if (!domain::isOwner(actor.role)) throw domain::ApiError(403, kRequierePinDeDueno);
    checkCapability(domain::kRoleDueno, capability);
    return actor;
  }
  Actor actor = resolveActor(local, ctx);
  checkCapability(actor.role, capability);
  return actor;
}

void requireAlsoCapability(const Actor& actor, std::string_view capability) {
  checkCapability(actor.role, capability);
}

bool canSeePurchasePriceFor(Local& local, const CallContext& ctx) {
  try {
    if (!settingFlag(local, kKeyAllowPrecioCompra)) return false;
    loadRequirePin(local);
    if (!isElevated(local, ctx)) return false;
    const Actor actor = resolveActor(local, ctx);
    return domain::canSeePurchasePrice(actor.role, true, true);
  } catch (const std::exception&) {
    return false;
  }
}

bool canSeePurchasePriceFor(Local& local, const CallContext& ctx, const Actor& guarded) {
  try {
    if (!settingFlag(local, kKeyAllowPrecioCompra)) return false;
    if (!isElevated(local, ctx)) return false;  // the guard has just loaded the PIN switch
    return domain::canSeePurchasePrice(guarded.role, true, true);
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> meCapabilities(const Local& local, const CallContext& ctx) {
  if (isElevated(local, ctx)) return domain::capabilitiesOf(domain::kRoleDueno);
  return {};
}

}  // namespace zelmora::services
