#include "domain/json_text.h"

#include <gtest/gtest.h>

#include <string>

#include "domain/errors.h"
#include "domain/mappers.h"

namespace zelmora::domain {
namespace {

std::string nested(std::size_t levels, const std::string& open = "[",
                   const std::string& close = "]") {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += open;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

TEST(JsonDepth, CountsBracketsOutsideStringsOnly) {
  EXPECT_EQ(jsonDepth(""), 0u);
  EXPECT_EQ(jsonDepth("3"), 0u);
  EXPECT_EQ(jsonDepth(R"({"a": [1, {"b": []}]})"), 4u);
  EXPECT_EQ(jsonDepth(R"(["[[[[", "\"[[[", {}])"), 2u);
  EXPECT_EQ(jsonDepth(R"(["\\", [[]]])"), 3u);   // an escaped backslash ends before the quote
  EXPECT_EQ(jsonDepth("]]]]"), 0u);              // not JSON, still measured without harm
  EXPECT_EQ(jsonDepth(nested(500), 100), 101u);  // stops as soon as the limit is passed
}

TEST(ParseJsonText, RefusesTextsDeeperThanTheLimitWithoutParsing) {
  EXPECT_EQ(parseJsonText(nested(kMaxJsonDepth)).is_discarded(), false);
  EXPECT_TRUE(parseJsonText(nested(kMaxJsonDepth + 1)).is_discarded());
  // The body that ended the server: 90,000 levels in 180 KB.
  EXPECT_TRUE(parseJsonText(R"({"zz":)" + nested(90000) + R"(,"args":[]})").is_discarded());
  EXPECT_TRUE(parseJsonText(nested(200000, R"({"a":)", "}")).is_discarded());
  EXPECT_TRUE(parseJsonText("{not json").is_discarded());
  EXPECT_EQ(parseJsonText(R"({"a": [1, 2]})")["a"][1], 2);
}

TEST(ParseJsonText, StoredDocumentsTooDeepReadAsUnreadable) {
  // A stored attribute text nested beyond reason is unreadable, never a crash.
  Json row = {{"id", "i1"}, {"attrs", R"({"x":)" + nested(100000) + "}"}};
  EXPECT_TRUE(mapItem(row).attrs_ilegibles);
  // Prescriptions and lens details fall back to their empty forms.
  const Rx rx = parseRx(Json(nested(100000, R"({"od":)", "}")));
  EXPECT_EQ(rx.od.esfera, 0);
  EXPECT_FALSE(parseLunas(Json(nested(100000))).precio.has_value());
}

}  // namespace
}  // namespace zelmora::domain
