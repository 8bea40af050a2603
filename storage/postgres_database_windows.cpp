// The PostgreSQL handle in the Windows program: not there.
//
// PostgreSQL is the multi-shop service's database, and that service runs on Linux
// servers (hub/); the Windows program is a shop's own desktop over its SQLite file, or a
// client of the service over HTTPS. Test helpers shared with Linux name the handle, so
// it links here and refuses to open.
#include "storage/postgres_database.h"

namespace zelmora::storage {
namespace {

[[noreturn]] void unavailable() {
  throw PostgresError("PostgreSQL no está disponible en el programa para Windows", "");
}

}  // namespace

std::unique_ptr<PostgresDatabase> PostgresDatabase::open(const std::string&, Isolation) { unavailable(); }
PostgresDatabase::~PostgresDatabase() = default;
bool PostgresDatabase::healthy() const noexcept { return false; }
ExecResult PostgresDatabase::execute(std::string_view, const Json&) { unavailable(); }
Json PostgresDatabase::select(std::string_view, const Json&) { unavailable(); }
std::size_t PostgresDatabase::forEachRow(std::string_view, const Json&, const std::function<void(const Row&)>&) {
  unavailable();
}
void PostgresDatabase::transaction(const std::function<void()>&) { unavailable(); }
void PostgresDatabase::useSchema(const std::string&) { unavailable(); }

}  // namespace zelmora::storage
