// The service's log: one line per request, written whole (never interleaved with
// another thread's), with the time, method, path without query, status, milliseconds,
// and the óptica and account the request was checked for ("-" when none):
//   2026-12-18T06:30:00.123Z hub: POST /gafas 200 12.4 ms optica=<id> cuenta=<id>
// Never headers, bodies, query strings, tokens, passwords or e-mails: ids only.
// The óptica and account are noted by the request path once checked
// (`noteRequestAccount`, `noteRequestOptica`) on the thread that serves the request.
// Thread-safety: every function is safe from any thread.
#pragma once

#include <ostream>
#include <string>

namespace zelmora::hub {

// Forgets the notes of the thread's previous request.
void beginRequestNotes();
void noteRequestAccount(const std::string& accountId);
void noteRequestOptica(const std::string& opticaId);
const std::string& notedAccount();
const std::string& notedOptica();

// "2026-12-18T06:30:00.123Z" (UTC, milliseconds).
std::string logTime();

// Writes one request line to `log` (nothing when null).
void logRequest(std::ostream* log, const std::string& method, const std::string& path, int status, double ms);

// Writes one line "<time> hub: <text>" (a database or internal failure).
void logLine(std::ostream* log, const std::string& text);

}  // namespace zelmora::hub
