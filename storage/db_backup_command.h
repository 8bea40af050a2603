// `zelmora db backup FILE` and `zelmora db restore FILE`: copies from the command line.
//
// backup   writes a consistent copy of optica.db (in `dataDir`) to FILE with SQLite's
//          online backup; safe while the program runs. Exit code 0, or 1 with the reason.
// restore  checks FILE (a Zelmora shop database whose migrations this program knows,
//          sound by SQLite's integrity check), keeps the current optica.db aside as
//          "optica-reemplazada-<fecha>.db" in the data folder, loads FILE into optica.db
//          and applies the migrations it lacks. A refused file changes nothing (exit 1).
// Thread-safety: none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string_view>

namespace zelmora::storage {

int runDbBackup(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                std::ostream& out, std::ostream& err);
// `nowMs` names the copy kept aside (local time).
int runDbRestore(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                 std::int64_t nowMs, std::ostream& out, std::ostream& err);

}  // namespace zelmora::storage
