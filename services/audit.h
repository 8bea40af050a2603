// The audit log (table `audit_events`) and the activity feed that reads it back.
//
// Owns: the one insert into `audit_events` (rows are only inserted, never changed or
// deleted) and the feed query with its joins, filter kinds, search, period and limit.
// Every change writes its event inside its own transaction (services/audit_events.h
// names them): sales, payments, lab orders, stock, patients, the catalog, settings,
// branches and staff; so a failed change leaves no event. How an event reads on screen:
// services/audit_feed_rules.h.
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

// Inserts one event with a new UUID and `at` = now. An empty actor or entity id is
// stored as NULL. The branch is `sucursalId` when given, else the active branch (NULL
// when there is none). Joins the caller's transaction when there is one: a change and
// its event are stored together or not at all.
void writeAudit(Local& local, std::string_view actorId, std::string_view action,
                std::string_view entityType, std::string_view entityId,
                const std::optional<std::string>& sucursalId = std::nullopt);

// The limit the feed uses for these options: `limit` when it is a number, else 500 when
// both `from` and `to` are given, else 150; then clamped to 1..500.
int auditLimit(const Json& options);

// The feed's options (`q`, `kind`, `from`, `to`, `limit`), read once; reading never
// fails. A search text the feed refuses ("Búsqueda demasiado larga") is kept and raised
// by the feed after its guard, so a refused member learns nothing about the options.
struct AuditFeedOptions {
  AuditFeedOptions() = default;  // not an aggregate: see services/input_fields.h
  std::string kind;       // one of the filter kinds; "" for all but PIN and lock events
  Checked<std::string> q;  // trimmed; "" searches nothing
  std::string from;       // "" for no bound; otherwise `at >= from`
  std::string to;         // "" for no bound; otherwise `at < to`
  int limit = 150;        // auditLimit's rule
};
AuditFeedOptions auditFeedOptionsFromJson(const Json& options);

// Newest first. With the PIN required and no elevation held: ApiError 403 "Requiere
// PIN de dueño"; otherwise open to anyone.
std::vector<domain::AuditEvent> listAudit(Local& local, const CallContext& ctx, const AuditFeedOptions& options);
inline std::vector<domain::AuditEvent> listAudit(Local& local, const CallContext& ctx, const Json& options) {
  return listAudit(local, ctx, auditFeedOptionsFromJson(options));
}

}  // namespace zelmora::services
