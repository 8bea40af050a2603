// Reading timestamps beyond the shared table: forms the table leaves to each language.
#include "domain/dates.h"

#include <gtest/gtest.h>

namespace zelmora::domain {
namespace {

TEST(ParseTimestamp, RefusesWhatIsNotADate) {
  // Each text breaks one rule: 30 February, month 13, hour 25, minute 60, a one-digit offset, X
  // for T, a dot with no digits, unpadded parts, no dashes, and an hour without minutes.
  for (const char* text : {"2026-02-30T10:00:00Z", "2026-13-01", "2026-03-05T25:00:00Z",
                           "2026-03-05T10:60:00Z", "2026-03-05T10:00:00+5", "2026-03-05X10:00",
                           "2026-03-05T10:00:00.Z", "2026-3-5", "20260305", "2026-03-05T10"})
    EXPECT_FALSE(parseTimestamp(text)) << text;
}

TEST(ParseTimestamp, FractionsAndOffsets) {
  const std::int64_t base = *parseTimestamp("2026-03-05T10:00:00.000Z");
  EXPECT_EQ(*parseTimestamp("2026-03-05T10:00:00.5Z"), base + 500);
  EXPECT_EQ(*parseTimestamp("2026-03-05T10:00:00.123456Z"), base + 123);
  EXPECT_EQ(*parseTimestamp("2026-03-05T10:00Z"), base);
  // An offset without a colon reads too: 15:30 at +05:30 is 10:00 UTC.
  EXPECT_EQ(*parseTimestamp("2026-03-05T15:30:00+0530"), base);
  EXPECT_EQ(*parseTimestamp("2026-03-06T00:00:00Z"), *parseTimestamp("2026-03-05T24:00:00Z"));
}

TEST(NowIso, WritesTwentyFourCharactersForAnyInstant) {
  // One millisecond before the epoch must borrow from the second; division that truncates toward
  // zero would leave 1970 and a negative fraction.
  EXPECT_EQ(nowIso(-1), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(nowIso(951782400000), "2000-02-29T00:00:00.000Z");
  EXPECT_EQ(*parseTimestamp(nowIso(1765798476789)), 1765798476789);
  FixedClock clock(1765798476789);
  EXPECT_EQ(nowIso(clock), "2025-12-15T11:34:36.789Z");
}

}  // namespace
}  // namespace zelmora::domain
