/*
 * Checks the depth guard, the mappers that read stored documents and the byte-for-byte promise of
 * isWrittenJsonObject. Fixed cases pin the edges: the exact depth limit, strings that hold
 * brackets, and number forms that the writer spells otherwise. A seeded random test then writes
 * small documents, expects each to be accepted, damages a few bytes and, where the damaged text is
 * still accepted, demands that parsing and dumping give it back. Both demands are needed, since a
 * checker that refused everything would pass the round trip alone.
 */
#include "domain/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "domain/errors.h"
#include "domain/mappers.h"

namespace zelmora::domain {
namespace {

// Gives all the openings and then all the closers, so nested(2) is [[]]. With an opening such as
// {"a": the innermost level has no value, so that text is balanced but not valid JSON.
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
  // Only the outer array and the {} count; the escaped quote in the second string must not end it,
  // or its brackets would add levels.
  EXPECT_EQ(jsonDepth(R"(["[[[[", "\"[[[", {}])"), 2u);
  EXPECT_EQ(jsonDepth(R"(["\\", [[]]])"), 3u);   // an escaped backslash ends before the quote
  EXPECT_EQ(jsonDepth("]]]]"), 0u);              // not JSON, still measured without harm
  EXPECT_EQ(jsonDepth(nested(500), 100), 101u);  // stops as soon as the limit is passed
}

TEST(ParseJsonText, RefusesTextsDeeperThanTheLimitWithoutParsing) {
  // Exactly 100 levels still parse and 101 do not: the limit itself is allowed.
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
// Accepting a text promises that reading it and writing it back gives the same bytes.
TEST(WrittenJsonObject, AcceptsOnlyTextsThatComeBackUnchanged) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({})", true},
      {R"({"a":1,"b":[true,false,null],"c":{"d":"é"}})", true},
      {R"({"bc":8.6,"pwr":-0.25,"big":1e+300,"one":1.0,"tiny":5e-324})", true},
      {R"({"a":"tab\tnl\nq\"bs\\ff\fbs\bcr\r"})", true},
      {R"({"a":123456789012345678})", true},
      {R"({"a":1234567890123456789})", false},  // past 18 digits: not judged
      {R"({"a":-0})", false},
      {R"({"a":1.50})", false},
      {R"({"a":1E5})", false},
      {R"({"a":1e5})", false},
      {R"({"a":01})", false},
      {R"({"a":1e400})", false},
      {R"({"a":"\u00e9"})", false},
      {R"({"a":"\/"})", false},
      {R"({"a": 1})", false},
      {R"( {"a":1})", false},
      {R"({"a":1} )", false},
      {R"({"a":1,"a":1})", false},
      {R"([1])", false},
      {R"("x")", false},
      {R"({"a":1)", false},
      {R"({"a":[1,]})", false},
      {R"({"a":tru})", false},
      {"{\"a\":\"\xc3\"}", false},
      {"{\"a\":\"\xed\xa0\x80\"}", false},  // a surrogate
      {"{\"a\":\"\x1f\"}", false},
      {"{\"a\":\"\x7f\"}", true},
      {"", false},
  };
  for (const auto& [text, accepted] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(isWrittenJsonObject(text), accepted);
    if (accepted) {
      EXPECT_EQ(parseJsonText(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), text);
    }
  }
  // The wrapping object adds a level: 100 arrays make 101 and are refused, while 99 make exactly
  // 100 and pass.
  std::string deep = "{\"a\":" + nested(kMaxJsonDepth) + "}";
  EXPECT_FALSE(isWrittenJsonObject(deep));  // read as unreadable
  EXPECT_TRUE(isWrittenJsonObject("{\"a\":" + nested(kMaxJsonDepth - 1) + "}"));
}

// Random documents and random damage to them: whatever is accepted comes back unchanged,
// and what the writer wrote itself (within the judged forms) is accepted.
TEST(WrittenJsonObject, RandomDocumentsAndTheirDamage) {
  std::mt19937 rng(20261216);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> texts = {"", "a", "Ñandú", "\"", "\\", "\n\t", "/", "\x7f", "日本", "😀"};
  std::function<nlohmann::ordered_json(int)> make = [&](int depth) -> nlohmann::ordered_json {
    // Past depth 3 only the five scalar cases can be drawn, which ends the recursion and keeps
    // documents far below the depth limit.
    switch (depth > 3 ? pick(5) : pick(7)) {
      case 0: return nullptr;
      case 1: return pick(2) == 0;
      case 2: return static_cast<std::int64_t>(rng() % 2000000) - 1000000;
      case 3: return std::ldexp(static_cast<double>(rng() % 100000) - 50000, pick(80) - 40);
      case 4: return texts[static_cast<std::size_t>(pick(static_cast<int>(texts.size())))];
      case 5: {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (int i = pick(4); i > 0; --i) a.push_back(make(depth + 1));
        return a;
      }
      default: {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        // At most four keys, under the checker's 32. A text drawn twice assigns to the same key,
        // so the writer has no repeats to emit.
        for (int i = pick(5); i > 0; --i) o[texts[static_cast<std::size_t>(pick(static_cast<int>(texts.size())))] + "k"] = make(depth + 1);
        return o;
      }
    }
  };
  // Characters that carry meaning in JSON, a control character, and the bytes of é, which land
  // singly and so can break the UTF-8.
  const std::string noise = " ,:{}[]\"\\0-.eE+u/\x01\xc3\xa9\xff";
  for (int round = 0; round < 3000; ++round) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["k"] = make(0);
    const std::string written = doc.dump();
    SCOPED_TRACE(written);
    EXPECT_TRUE(isWrittenJsonObject(written));
    std::string damaged = written;
    for (int n = 1 + pick(3); n > 0; --n) {
      // The position may equal the size: an insertion then appends, and the other two edits do
      // nothing.
      const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(damaged.size()) + 1));
      const char c = noise[static_cast<std::size_t>(pick(static_cast<int>(noise.size())))];
      switch (pick(3)) {
        case 0: damaged.insert(at, 1, c); break;
        case 1: if (at < damaged.size()) damaged[at] = c; break;
        default: if (at < damaged.size()) damaged.erase(at, 1); break;
      }
    }
    // Damage can leave good text, say one digit swapped for another, so acceptance is no failure;
    // only a changed round trip is.
    if (isWrittenJsonObject(damaged)) {
      const nlohmann::ordered_json read = parseJsonText(damaged);
      ASSERT_TRUE(read.is_object()) << damaged;
      EXPECT_EQ(read.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), damaged);
    }
  }
}

}  // namespace zelmora::domain
