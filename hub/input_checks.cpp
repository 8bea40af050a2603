/*
 * Refuses request texts by throwing at the first bad one, and separately maps a database error
 * that was already raised to a status, or to none when the request's data is not to blame.
 */
#include "hub/input_checks.h"

#include <string_view>
#include <vector>

#include "hub/accounts.h"

namespace zelmora::hub {
namespace {

void checkText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) throw HubError(400, kTextBadCharacter);
  // Counts bytes, not characters: 10000 pass, 10001 are refused, and an "ñ" in UTF-8 uses two.
  if (text.size() > kMaxTextBytes) throw HubError(400, kTextTooLong);
}

// Iterative, so the walk needs no stack per level (the parser already bounded the depth).
void checkTexts(const storage::Json& root) {
  // Holds pointers into `root`, so the tree must stay unchanged during the walk; numbers, booleans
  // and nulls are popped without a check.
  std::vector<const storage::Json*> pending{&root};
  while (!pending.empty()) {
    const storage::Json* value = pending.back();
    pending.pop_back();
    if (value->is_string()) {
      checkText(value->get_ref<const std::string&>());
    } else if (value->is_object()) {
      for (auto it = value->begin(); it != value->end(); ++it) {
        checkText(it.key());
        pending.push_back(&it.value());
      }
    } else if (value->is_array()) {
      for (const auto& element : *value) pending.push_back(&element);
    }
  }
}

}  // namespace

void checkRequestTexts(const httplib::Request& req, const storage::Json& body) {
  for (const auto& [name, value] : req.params) {
    checkText(name);
    checkText(value);
  }
  checkTexts(body);
}

std::optional<int> statusOfDatabaseRefusal(const storage::DatabaseError& error) {
  const auto* pg = dynamic_cast<const storage::PostgresError*>(&error);
  if (pg == nullptr || pg->sqlstate().size() != 5) return std::nullopt;
  // The first two characters are the class: "22001" gives "22" and so 400, while "23505" gives
  // "23" and no status.
  const std::string_view cls = std::string_view(pg->sqlstate()).substr(0, 2);
  if (cls == "22" || cls == "54") return 400;
  return std::nullopt;
}

}  // namespace zelmora::hub
