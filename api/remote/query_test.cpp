/*
 * Checks the exact text of queries and path segments, since the service sees these bytes. The
 * first two tests call the encoders directly; the last goes through `itemSearchQuery`, which picks
 * and orders the parameters of an item search.
 */
#include "api/remote/query.h"

#include <gtest/gtest.h>

#include "api/remote/remote_operations.h"

namespace zelmora::api::remote {
namespace {

TEST(BuildQuery, KeepsOrderDropsEmptyAndEncodesLikeAForm) {
  struct Case {
    std::vector<std::pair<std::string, Json>> pairs;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, ""},
      {{{"q", Json()}, {"limit", ""}}, ""},
      {{{"limit", 50}, {"tipo", "ingreso"}}, "?limit=50&tipo=ingreso"},
      {{{"q", "ana maría"}, {"x", "a&b=c/d"}}, "?q=ana+mar%C3%ADa&x=a%26b%3Dc%2Fd"},
      {{{"limit", 20.0}, {"keep", "*-._~"}}, "?limit=20&keep=*-._%7E"},
      {{{"a", Json()}, {"b", "1"}, {"c", ""}, {"d", "2"}}, "?b=1&d=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(buildQuery(c.pairs), c.expected);
}

TEST(PathSegment, NeverLeavesItsSegment) {
  EXPECT_EQ(pathSegment("3f2a-bc_d.e"), "3f2a-bc_d.e");
  // Only the slash needs escaping here: without it the dots are part of a longer name, while a
  // bare ".." below has its dots escaped too.
  EXPECT_EQ(pathSegment("../staff"), "..%2Fstaff");
  EXPECT_EQ(pathSegment("a?b#c"), "a%3Fb%23c");
  EXPECT_EQ(pathSegment(".."), "%2E%2E");
}

TEST(ItemSearchQuery, FollowsTheServiceOrderAndSkipsAllAndEmptyLists) {
  EXPECT_EQ(
      itemSearchQuery(Json::parse(R"({"q":"","categoryId":"all","plantillas":[],"limit":50})")),
      "?limit=50");
  // The input keys are in another order than the result on purpose. The list is joined with a
  // comma before encoding, hence "%2C", and `true` becomes 1.
  EXPECT_EQ(itemSearchQuery(Json::parse(
                R"({"sort":"recent_stock","stocked":true,"sucursalId":"s1","limit":10,
                    "plantillas":["montura","lente"],"categoryId":"cat-montura","q":"ray ban"})")),
            "?q=ray+ban&categoryId=cat-montura&plantillas=montura%2Clente&limit=10&sucursalId=s1"
            "&stocked=1&sort=recent_stock");
  EXPECT_EQ(itemSearchQuery(Json::parse(R"({"stocked":false})")), "");
  EXPECT_EQ(itemSearchQuery(Json()), "");
}

}  // namespace
}  // namespace zelmora::api::remote
