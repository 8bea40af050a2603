// How an audit event reads in the activity feed ("Actividad"): its label, its title and
// detail lines, the link to the screen that shows its record, and the feed's filter kinds.
//
// Owns: the vocabulary of actions and entity types with their labels, and the filter
// kinds with their chips. Pure functions over an `AuditEvent` in its JSON form (the
// same object the operation returns and the page receives), so the page's copy of
// these rules runs the same table of cases (domain/testdata/audit_feed.json).
// Nothing here does I/O or fails. Thread-safety: immutable data; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmora::services {

using Json = nlohmann::ordered_json;

// Feed filter kinds, in chip order; the first (empty id, "Todos") is the default.
struct AuditKind {
  const char* id;
  const char* label;
};
const std::vector<AuditKind>& auditKinds();

// A kind id that is not one of the filter kinds counts as the empty kind.
std::string normalizeAuditKind(const Json& kind);

// `pin_...` actions are PIN events (never shown); `elevation_...` are lock events.
bool isPinAction(std::string_view action);
bool isLockAction(std::string_view action);

// The label of (entity type, action), or the action text itself when it has none.
std::string auditLabel(std::string_view entityType, std::string_view action);

// "<actor's trimmed name or —> · <label>".
std::string auditTitle(const Json& event);

// The parts that exist, joined with " · ": "<medium label> <money>" for a payment event
// that carries both; the subject's trimmed name; the subject's trimmed code.
std::string auditDetail(const Json& event);

// The screen path of the event's record, id URL-encoded; none when the id is missing
// or the entity type has no screen.
std::optional<std::string> auditLink(const Json& event);

// The filter rule applied to rows already received (PIN events drop for every kind).
bool auditMatchesKind(const Json& event, const Json& kind);

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) is %XX (UTF-8 bytes).
std::string encodeUriComponent(std::string_view text);

}  // namespace zelmora::services
