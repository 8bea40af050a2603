// Checks of a request's texts that the shop's operations leave to the database, made
// before anything runs, so that outside input is refused with a clear 400 rather than
// failing deep inside PostgreSQL as "the database cannot be used" (503):
//   - a NUL character anywhere (query or body, keys included): PostgreSQL's text holds
//     none, and a driver would cut the text there;
//   - a text longer than kMaxTextBytes: no field of the shop needs it (a long note is a
//     few KB); shorter texts an indexed column cannot hold (~2.7 KB of index entry) are
//     caught by the net below.
// `statusOfDatabaseRefusal` is the net behind them: a statement PostgreSQL refused for
// its data (SQLSTATE class 22, "data exception", or 54, "program limit exceeded") is
// the request's fault, not the service's.
// Thread-safety: pure functions.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>

#include "storage/postgres_database.h"

namespace zelmora::hub {

inline constexpr std::size_t kMaxTextBytes = 10000;
inline constexpr const char* kTextBadCharacter = "El texto contiene un carácter no permitido.";
inline constexpr const char* kTextTooLong = "Un texto de la petición es demasiado largo.";
inline constexpr const char* kTextBadValue = "Un dato de la petición no es válido.";

// Throws HubError 400 as above.
void checkRequestTexts(const httplib::Request& req, const storage::Json& body);

// 400 for a refusal of the request's data, none for anything else.
std::optional<int> statusOfDatabaseRefusal(const storage::DatabaseError& error);

}  // namespace zelmora::hub
