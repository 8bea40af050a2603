/*
 * Names the dated copies of the shop database, finds them again and thins them out. The file name
 * is the only record of when a copy was taken: stampText writes it, parseBackupFileName reads it
 * back, and the rotation, the listing and the daily check work from that parsed time. No state is
 * kept between calls; the folder is read anew. A new copy must be complete before old ones are
 * removed.
 */
#include "storage/backup_folder.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <system_error>

#include "storage/backup.h"

namespace zelmora::storage {
namespace {

namespace fs = std::filesystem;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
  const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: era 4, yoe 369, doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 1970-01-01 was a Thursday; counting from the Monday before it numbers the weeks.
std::int64_t weekNumber(const LocalStamp& s) {
  const std::int64_t days = daysFromCivil(s.year, s.month, s.day) + 3;
  // Integer division truncates towards zero, so negative days are shifted first to round down: -1
  // gives -7 / 7 = -1, not 0.
  return days >= 0 ? days / 7 : (days - 6) / 7;
}

std::int64_t dayNumber(const LocalStamp& s) { return daysFromCivil(s.year, s.month, s.day); }

// Accepts digits only, no sign or space, and leaves `out` alone on failure.
bool readNumber(const std::string& text, std::size_t at, std::size_t len, int& out) {
  if (at + len > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

}  // namespace

LocalStamp localStampOf(std::int64_t epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &seconds);
#else
  localtime_r(&seconds, &tm);
#endif
  return LocalStamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Zero padding gives each field a fixed width, so for four-digit years text order is time order;
// both sorts below rely on it.
std::string stampText(const LocalStamp& at) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d%02d%02d", at.year, at.month, at.day, at.hour,
                at.minute, at.second);
  return buf;
}

std::string backupFileName(const LocalStamp& at) { return "optica-" + stampText(at) + ".db"; }

// The length, 7 + 17 + 3 = 27, is tested first, so the fixed positions read after it exist.
std::optional<LocalStamp> parseBackupFileName(const std::string& name) {
  // optica-YYYY-MM-DD-HHMMSS.db
  if (name.size() != 27 || name.compare(0, 7, "optica-") != 0 || name.compare(24, 3, ".db") != 0 ||
      name[11] != '-' || name[14] != '-' || name[17] != '-') {
    return std::nullopt;
  }
  LocalStamp s;
  if (!readNumber(name, 7, 4, s.year) || !readNumber(name, 12, 2, s.month) ||
      !readNumber(name, 15, 2, s.day) || !readNumber(name, 18, 2, s.hour) ||
      !readNumber(name, 20, 2, s.minute) || !readNumber(name, 22, 2, s.second)) {
    return std::nullopt;
  }
  if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23 || s.minute > 59 ||
      s.second > 60) {
    return std::nullopt;
  }
  return s;
}

std::vector<std::string> backupsToRemove(const std::vector<std::string>& names) {
  // The names sort like their times, so newest first is reverse name order.
  std::vector<std::string> copies;
  for (const auto& n : names) {
    // Names that do not parse are dropped here and so can never be returned for removal.
    if (parseBackupFileName(n)) copies.push_back(n);
  }
  std::sort(copies.begin(), copies.end(), std::greater<>());
  std::set<std::int64_t> keptDays, keptWeeks;
  std::set<std::string> keep;
  for (const auto& n : copies) {
    const LocalStamp s = *parseBackupFileName(n);
    const std::int64_t day = dayNumber(s);
    // Copies come newest first, so the first one met of a day is its newest.
    if (keptDays.count(day) == 0 && static_cast<int>(keptDays.size()) < kDailyCopiesKept) {
      keptDays.insert(day);
      keep.insert(n);
    }
  }
  // Weekly copies come from before the oldest daily one (a week partly covered by daily
  // copies still gets its weekly copy from its older days).
  const std::int64_t oldestDaily = keptDays.empty() ? INT64_MAX : *keptDays.begin();
  for (const auto& n : copies) {
    const LocalStamp s = *parseBackupFileName(n);
    if (dayNumber(s) >= oldestDaily) continue;
    const std::int64_t week = weekNumber(s);
    if (keptWeeks.count(week) == 0 && static_cast<int>(keptWeeks.size()) < kWeeklyCopiesKept) {
      keptWeeks.insert(week);
      keep.insert(n);
    }
  }
  std::vector<std::string> out;
  for (const auto& n : copies) {
    if (keep.count(n) == 0) out.push_back(n);
  }
  return out;
}

fs::path backupFolder(const fs::path& dataDir) { return dataDir / kBackupFolderName; }

std::vector<BackupFile> listBackups(const fs::path& folder) {
  std::vector<BackupFile> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code entryError;
    // A folder named like a copy is not one.
    if (!entry.is_regular_file(entryError)) continue;
    const std::string name = entry.path().filename().string();
    const auto at = parseBackupFileName(name);
    if (!at) continue;
    out.push_back(BackupFile{name, *at, entry.file_size(entryError)});
  }
  std::sort(out.begin(), out.end(),
            [](const BackupFile& a, const BackupFile& b) { return a.name > b.name; });
  return out;
}

BackupFile takeBackup(Database& db, const fs::path& folder, std::int64_t nowMs) {
  const LocalStamp at = localStampOf(nowMs);
  BackupFile file{backupFileName(at), at, 0};
  const fs::path target = folder / file.name;
  // A failed copy throws here, before the rotation, so no older copy is lost to it.
  backupDatabase(db, target);
  std::error_code ec;
  file.bytes = fs::file_size(target, ec);
  std::vector<std::string> names;
  for (const auto& b : listBackups(folder)) names.push_back(b.name);
  // With `ec` a file that cannot be deleted does not throw; it stays and is considered again after
  // the next copy.
  for (const auto& name : backupsToRemove(names)) fs::remove(folder / name, ec);
  return file;
}

std::optional<BackupFile> takeDailyBackupIfDue(Database& db, const fs::path& folder,
                                               std::int64_t nowMs) {
  const LocalStamp today = localStampOf(nowMs);
  for (const auto& b : listBackups(folder)) {
    // Calendar fields are compared, not 24 hours elapsed, and a manual copy made today counts too.
    if (b.at.year == today.year && b.at.month == today.month && b.at.day == today.day)
      return std::nullopt;
  }
  return takeBackup(db, folder, nowMs);
}

}  // namespace zelmora::storage
