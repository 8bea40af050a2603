// What may be shown of a PostgreSQL connection text: where it points, never who logs in.
//
// The service prints its database in its start-up line and in the error when it cannot
// connect; both end up in logs other people read. So only the host, port and database
// name leave this function:
//   postgresql://ana:secreto@db.local:5432/zelmora?sslmode=require -> db.local:5432/zelmora
//   host=db.local port=5432 dbname=zelmora password=secreto          -> db.local:5432/zelmora
// A URL is cut after the last '@' before its options, so a password typed with a raw '/'
// or '@' (libpq wants those percent-encoded, and fails to connect without) still never
// shows. A key=value text keeps only its host, hostaddr, port and dbname values.
// Pure text work, on every platform (the Windows program has no PostgreSQL handle but
// shares the rule).
#pragma once

#include <string>

namespace zelmora::storage {

// The host and port of a libpq URL or key=value text without its user, password and
// options, for messages and logs ("127.0.0.1:5432/zelmora").
std::string redactedUrl(const std::string& url);

}  // namespace zelmora::storage
