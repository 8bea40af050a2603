// Timestamps, calendar dates and their display. Instants are epoch milliseconds (UTC).
// Every day boundary, hour and month range is taken in the process's local time zone
// (the TZ in force when called; call tzset() after changing TZ).
//
// Forms read as instants (parseTimestamp): ISO-8601 "YYYY-MM-DD" (UTC midnight),
// "YYYY-MM-DDTHH:MM[:SS[.fff]]" with "Z" or "±HH:MM" (local time when no zone), and
// SQLite's "YYYY-MM-DD HH:MM:SS" which the database writes in UTC and is read as UTC.
// Thread-safety: uses localtime_r/mktime; safe as long as nobody changes TZ meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/clock.h"

namespace zelmora::domain {

extern const std::array<const char*, 12> kMonthNames;       // "Enero" ...
extern const std::array<const char*, 12> kShortMonthNames;  // "ene" ... "set" ...

// ISO-8601 UTC with milliseconds and "Z" (24 characters).
std::string nowIso(std::int64_t epochMs);
std::string nowIso(const Clock& clock);

std::optional<std::int64_t> parseTimestamp(std::string_view text);
// Local midnight of the leading YYYY-MM-DD, else of the instant the text reads as.
std::optional<std::int64_t> parseLocalDate(std::string_view text);
// Local midnight of the day holding the instant.
std::int64_t localMidnight(std::int64_t epochMs);
// Local midnight of a calendar day (month 1-12; out-of-range parts roll over).
std::int64_t localMidnightOf(int year, int month, int day);

std::string shortDate(std::int64_t epochMs, bool withYear);  // "5 set", "5 set 2026"
std::string clockTime(std::int64_t epochMs);                 // "09:05"
// Calendar days from b to a, between local midnights, rounded.
int dayDifference(std::int64_t a, std::int64_t b);
// Exactly YYYY-MM-DD read as local date, other text as instant; shortDate with year;
// unreadable text unchanged.
std::string formatDate(std::string_view text);

struct RelativeDay {
  std::string date;  // "Hoy" | "Ayer" | short date
  std::string time;  // "09:05" | "" when unreadable
};
RelativeDay relativeDay(std::string_view text, std::int64_t nowMs);
std::string formatWhen(std::string_view text, std::int64_t nowMs);
// Local YYYY-MM-DD of the instant, or the text unchanged when unreadable.
std::string localDateKey(std::string_view text);
// parseLocalDate(text) minus today's local midnight, in whole days; none when unreadable.
std::optional<int> daysFromToday(std::string_view text, std::int64_t nowMs);

struct MonthRange {
  std::string from;  // local midnight of the month's first day, ISO UTC
  std::string to;    // same for the next month (exclusive)
};
MonthRange monthRange(int year, int month);
std::optional<MonthRange> monthRangeIfChosen(std::optional<int> year, std::optional<int> month);

}  // namespace zelmora::domain
