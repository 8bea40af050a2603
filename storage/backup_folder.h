// The folder of automatic and manual copies, "copias" inside the data folder.
//
// A copy is named "optica-AAAA-MM-DD-HHMMSS.db" after the local time it was taken; other
// files in the folder are never touched. The copies kept are the newest of each of the
// 7 most recent days that have one (daily), and before those the newest of each of the
// 4 most recent weeks (Monday to Sunday) that have one (weekly); every other copy is
// removed after a new copy has been written. A daily copy is due when no copy of today
// exists yet.
// Thread-safety: none (the database worker, or the command line).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/database.h"

namespace zelmora::storage {

inline constexpr const char* kBackupFolderName = "copias";
inline constexpr int kDailyCopiesKept = 7;
inline constexpr int kWeeklyCopiesKept = 4;

struct LocalStamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The local calendar time of an instant (epoch milliseconds).
LocalStamp localStampOf(std::int64_t epochMs);
// "optica-2026-12-15-160512.db"
std::string backupFileName(const LocalStamp& at);
// "2026-12-15-160512"
std::string stampText(const LocalStamp& at);
// The time a copy's name stands for; none for a name that is not a copy's.
std::optional<LocalStamp> parseBackupFileName(const std::string& name);

// Of the copies named (any order), the ones the rotation removes.
std::vector<std::string> backupsToRemove(const std::vector<std::string>& names);

struct BackupFile {
  std::string name;
  LocalStamp at;
  std::uintmax_t bytes = 0;
};

std::filesystem::path backupFolder(const std::filesystem::path& dataDir);
// The copies in the folder, newest first (none when the folder is missing).
std::vector<BackupFile> listBackups(const std::filesystem::path& folder);

// Writes a new copy of `db` named after `nowMs`, then applies the rotation.
BackupFile takeBackup(Database& db, const std::filesystem::path& folder, std::int64_t nowMs);
// takeBackup when the folder holds no copy of the local day of `nowMs`; else none.
std::optional<BackupFile> takeDailyBackupIfDue(Database& db, const std::filesystem::path& folder,
                                               std::int64_t nowMs);

}  // namespace zelmora::storage
