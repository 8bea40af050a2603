// The feed's reading rules, from the shared table of cases the page's tests also run.
#include "services/audit_feed_rules.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "domain/testing/case_tables.h"

namespace zelmora::services {
namespace {

// Runs the feed's rules against a JSON table that is loaded on first use and then shared by the
// tests. Each test walks one or more sections of it and prints the failing case, so a new case
// usually needs only a new entry in the table.
const Json& cases() {
  static const Json data = case_tables::load("audit_feed.json");
  return data;
}

TEST(AuditFeedRules, KindsInChipOrder) {
  const Json& expected = cases()["kinds"];
  // Stops the test on a size mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(auditKinds().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(auditKinds()[i].id, expected[i]["id"].get<std::string>());
    EXPECT_EQ(auditKinds()[i].label, expected[i]["label"].get<std::string>());
  }
}

TEST(AuditFeedRules, Labels) {
  for (const Json& c : cases()["labels"]) {
    EXPECT_EQ(auditLabel(c["entity_type"].get<std::string>(), c["action"].get<std::string>()),
              c["label"].get<std::string>())
        << c.dump();
  }
}

TEST(AuditFeedRules, TitlesAndDetails) {
  for (const Json& c : cases()["titles"]) EXPECT_EQ(auditTitle(c["event"]), c["title"]) << c.dump();
  for (const Json& c : cases()["details"]) EXPECT_EQ(auditDetail(c["event"]), c["detail"]) << c.dump();
}

TEST(AuditFeedRules, Links) {
  for (const Json& c : cases()["links"]) {
    const std::optional<std::string> link = auditLink(c["event"]);
    // A null link in the table means that the event must have none, which differs from an empty
    // path.
    if (c["link"].is_null()) {
      EXPECT_FALSE(link.has_value()) << c.dump();
    } else {
      EXPECT_EQ(link, c["link"].get<std::string>()) << c.dump();
    }
  }
}

TEST(AuditFeedRules, ScreenFilter) {
  for (const Json& c : cases()["filters"]) {
    // Tries every kind, not just those listed in "shown", so a case also fails when its event
    // turns up under a kind it should not.
    for (const AuditKind& kind : auditKinds()) {
      bool expected = false;
      for (const Json& k : c["shown"]) expected = expected || k == kind.id;
      EXPECT_EQ(auditMatchesKind(c["event"], kind.id), expected)
          << c["event"].dump() << " kind '" << kind.id << "'";
    }
  }
  for (const Json& k : cases()["unknownKindsCountAsTodos"]) {
    EXPECT_EQ(normalizeAuditKind(k), "") << k.dump();
    // A lock event tells the default kind from "sesion" and from no filtering at all, as both of
    // those would show it.
    EXPECT_FALSE(auditMatchesKind({{"entity_type", "staff"}, {"action", "elevation_end"}}, k));
    EXPECT_TRUE(auditMatchesKind({{"entity_type", "gafa"}, {"action", "create"}}, k));
  }
}

}  // namespace
}  // namespace zelmora::services
