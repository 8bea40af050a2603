// Civil-date arithmetic for UTC is done by hand (days from civil), so UTC formatting
// does not depend on the C library; local time goes through localtime_r/mktime, which
// follow TZ natively and the page's zone under em++.
#include "domain/dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace zelmora::domain {

const std::array<const char*, 12> kMonthNames = {"Enero",      "Febrero", "Marzo",     "Abril",
                                                 "Mayo",       "Junio",   "Julio",     "Agosto",
                                                 "Septiembre", "Octubre", "Noviembre", "Diciembre"};
const std::array<const char*, 12> kShortMonthNames = {"ene", "feb", "mar", "abr", "may", "jun",
                                                      "jul", "ago", "set", "oct", "nov", "dic"};

namespace {

constexpr std::int64_t kDayMs = 86400000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t y;
  unsigned m, d;
};
Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

std::tm localTm(std::int64_t epochMs) {
  const std::time_t secs = static_cast<std::time_t>(floorDiv(epochMs, 1000));
  std::tm tm{};
#ifdef _WIN32  // the Windows C runtime's thread-safe form, arguments swapped
  localtime_s(&tm, &secs);
#else
  localtime_r(&secs, &tm);
#endif
  return tm;
}

// Local wall time to instant; parts out of range roll over (as the JS Date constructor).
std::int64_t fromLocal(int year, int month, int day, int h, int mi, int s, int ms) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  return static_cast<std::int64_t>(t) * 1000 + ms;
}

bool digitsAt(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// "YYYY-MM-DD" at the start of s (no range check).
bool leadingDate(std::string_view s, int& y, int& m, int& d) {
  return digitsAt(s, 0, 4, y) && s.size() >= 10 && s[4] == '-' && digitsAt(s, 5, 2, m) &&
         s[7] == '-' && digitsAt(s, 8, 2, d);
}

}  // namespace

std::string nowIso(std::int64_t epochMs) {
  const std::int64_t days = floorDiv(epochMs, kDayMs);
  const std::int64_t msOfDay = epochMs - days * kDayMs;
  const Civil c = civilFromDays(days);
  const int h = static_cast<int>(msOfDay / 3600000);
  const int mi = static_cast<int>(msOfDay / 60000 % 60);
  const int s = static_cast<int>(msOfDay / 1000 % 60);
  const int ms = static_cast<int>(msOfDay % 1000);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<long long>(c.y), c.m, c.d, h, mi, s, ms);
  return buf;
}

std::string nowIso(const Clock& clock) { return nowIso(clock.nowMs()); }

std::optional<std::int64_t> parseTimestamp(std::string_view text) {
  int y, mo, d;
  if (!leadingDate(text, y, mo, d)) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return std::nullopt;
  const std::int64_t dayMs =
      daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * kDayMs;
  if (text.size() == 10) return dayMs;  // date-only ISO form is UTC
  const char sep = text[10];
  if (sep != 'T' && sep != ' ') return std::nullopt;
  int h, mi, s = 0, ms = 0;
  std::size_t p = 11;
  if (!digitsAt(text, p, 2, h) || p + 2 >= text.size() || text[p + 2] != ':' ||
      !digitsAt(text, p + 3, 2, mi))
    return std::nullopt;
  p += 5;
  if (p < text.size() && text[p] == ':') {
    if (!digitsAt(text, p + 1, 2, s)) return std::nullopt;
    p += 3;
    if (p < text.size() && text[p] == '.') {
      ++p;
      std::size_t n = 0;
      int frac = 0;
      while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        if (n < 3) frac = frac * 10 + (text[p] - '0');
        ++n;
        ++p;
      }
      if (n == 0) return std::nullopt;
      for (std::size_t k = n; k < 3; ++k) frac *= 10;
      ms = frac;
    }
  }
  if (h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s || ms))) return std::nullopt;
  const std::int64_t wallMs = dayMs + ((h * 60 + mi) * 60 + s) * 1000LL + ms;
  if (p == text.size()) {
    // No zone: ISO says local time; SQLite's "date time" form is written in UTC.
    if (sep == ' ') return wallMs;
    return fromLocal(y, mo, d, h, mi, s, ms);
  }
  if (text[p] == 'Z' && p + 1 == text.size()) return wallMs;
  if (text[p] == '+' || text[p] == '-') {
    const int sign = text[p] == '+' ? 1 : -1;
    int oh, om;
    if (!digitsAt(text, p + 1, 2, oh)) return std::nullopt;
    std::size_t q = p + 3;
    if (q < text.size() && text[q] == ':') ++q;
    if (!digitsAt(text, q, 2, om) || q + 2 != text.size() || oh > 23 || om > 59)
      return std::nullopt;
    return wallMs - sign * (oh * 60 + om) * 60000LL;
  }
  return std::nullopt;
}

std::int64_t localMidnight(std::int64_t epochMs) {
  const std::tm tm = localTm(epochMs);
  return fromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0, 0);
}

std::int64_t localMidnightOf(int year, int month, int day) {
  return fromLocal(year, month, day, 0, 0, 0, 0);
}

std::optional<std::int64_t> parseLocalDate(std::string_view text) {
  int y, m, d;
  if (leadingDate(text, y, m, d)) return localMidnightOf(y, m, d);
  const auto t = parseTimestamp(text);
  if (!t) return std::nullopt;
  return localMidnight(*t);
}

std::string shortDate(std::int64_t epochMs, bool withYear) {
  const std::tm tm = localTm(epochMs);
  std::string out = std::to_string(tm.tm_mday) + " " + kShortMonthNames[tm.tm_mon];
  if (withYear) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " %04d", tm.tm_year + 1900);
    out += buf;
  }
  return out;
}

std::string clockTime(std::int64_t epochMs) {
  const std::tm tm = localTm(epochMs);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return buf;
}

int dayDifference(std::int64_t a, std::int64_t b) {
  const double days = static_cast<double>(localMidnight(a) - localMidnight(b)) / kDayMs;
  return static_cast<int>(std::floor(days + 0.5));
}

std::string formatDate(std::string_view text) {
  int y, m, d;
  std::optional<std::int64_t> t;
  if (text.size() == 10 && leadingDate(text, y, m, d))
    t = parseLocalDate(text);
  else
    t = parseTimestamp(text);
  if (!t) return std::string(text);
  return shortDate(*t, true);
}

RelativeDay relativeDay(std::string_view text, std::int64_t nowMs) {
  const auto t = parseTimestamp(text);
  if (!t) return {std::string(text), ""};
  RelativeDay out;
  out.time = clockTime(*t);
  const int diff = dayDifference(*t, nowMs);
  if (diff == 0)
    out.date = "Hoy";
  else if (diff == -1)
    out.date = "Ayer";
  else
    out.date = shortDate(*t, localTm(*t).tm_year != localTm(nowMs).tm_year);
  return out;
}

std::string formatWhen(std::string_view text, std::int64_t nowMs) {
  const RelativeDay r = relativeDay(text, nowMs);
  return r.time.empty() ? r.date : r.date + " " + r.time;
}

std::string localDateKey(std::string_view text) {
  const auto t = parseTimestamp(text);
  if (!t) return std::string(text);
  const std::tm tm = localTm(*t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::optional<int> daysFromToday(std::string_view text, std::int64_t nowMs) {
  const auto d = parseLocalDate(text);
  if (!d) return std::nullopt;
  const double days = static_cast<double>(*d - localMidnight(nowMs)) / kDayMs;
  return static_cast<int>(std::floor(days + 0.5));
}

MonthRange monthRange(int year, int month) {
  return {nowIso(localMidnightOf(year, month, 1)), nowIso(localMidnightOf(year, month + 1, 1))};
}

std::optional<MonthRange> monthRangeIfChosen(std::optional<int> year, std::optional<int> month) {
  if (!year || !month) return std::nullopt;
  return monthRange(*year, *month);
}

}  // namespace zelmora::domain
