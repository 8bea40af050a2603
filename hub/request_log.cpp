// One whole line per request.
#include "hub/request_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace zelmora::hub {
namespace {

struct Notes {
  std::string account;
  std::string optica;
};

Notes& notes() {
  thread_local Notes current;
  return current;
}

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

// Composed first, written with one call under the lock: lines of two threads never mix.
void writeWhole(std::ostream* log, const std::string& line) {
  std::lock_guard lock(logMutex());
  log->write(line.data(), static_cast<std::streamsize>(line.size()));
  log->flush();
}

// The path as a stranger may have written it (decoded: "%0A" is a line break, "%20" a
// space): spaces, control bytes, DEL and the backslash as \xNN, so that one request is
// one line of fixed fields and never forges another; cut to kMaxLoggedPath bytes.
constexpr std::size_t kMaxLoggedPath = 512;

std::string printable(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && out.size() < kMaxLoggedPath; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c == 0x7f || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace

void beginRequestNotes() { notes() = Notes{}; }
void noteRequestAccount(const std::string& accountId) { notes().account = accountId; }
void noteRequestOptica(const std::string& opticaId) { notes().optica = opticaId; }
const std::string& notedAccount() { return notes().account; }
const std::string& notedOptica() { return notes().optica; }

std::string logTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return buffer;
}

void logRequest(std::ostream* log, const std::string& method, const std::string& path, int status, double ms) {
  if (!log) return;
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.1f", ms);
  const Notes& n = notes();
  writeWhole(log, logTime() + " hub: " + printable(method) + ' ' + printable(path) + ' ' + std::to_string(status) + ' ' + elapsed +
                      " ms optica=" + (n.optica.empty() ? "-" : n.optica) +
                      " cuenta=" + (n.account.empty() ? "-" : n.account) + '\n');
}

void logLine(std::ostream* log, const std::string& text) {
  if (!log) return;
  writeWhole(log, logTime() + " hub: " + text + '\n');
}

}  // namespace zelmora::hub
