// `zelmora db migrate` and `zelmora db check`: the shop database from the command line.
//
// migrate  opens optica.db in `dataDir` (creating it when missing), applies what is
//          pending and prints the schema version. Exit code 0, or 1 with the reason.
// check    changes nothing: reports whether the file is sound (bookkeeping against the
//          migrations of this program, SQLite's integrity and foreign-key checks) or
//          names each problem. Exit code 0 when sound, 1 otherwise.
// An unknown subcommand prints the usage and returns 2.
// Thread-safety: none.
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

namespace zelmora::storage {

int runDbCommand(std::string_view sub, const std::filesystem::path& dataDir, std::ostream& out,
                 std::ostream& err);

}  // namespace zelmora::storage
