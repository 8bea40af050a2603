#include "storage/postgres_url.h"

#include <cctype>
#include <map>

namespace zelmora::storage {
namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// libpq's key=value form: `key = value` pairs apart by spaces; a value in single quotes
// may hold spaces, and a backslash takes the next character as it stands. Only the
// keys that say where the server is are kept.
std::string redactedKeywords(const std::string& text) {
  std::map<std::string, std::string> kept;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && isSpace(text[i])) ++i;
    std::string key;
    while (i < n && text[i] != '=' && !isSpace(text[i])) key += text[i++];
    while (i < n && isSpace(text[i])) ++i;
    if (i >= n || text[i] != '=') break;  // not key=value: nothing more can be read safely
    ++i;
    while (i < n && isSpace(text[i])) ++i;
    std::string value;
    const bool quoted = i < n && text[i] == '\'';
    if (quoted) ++i;
    while (i < n) {
      const char c = text[i];
      if (quoted ? c == '\'' : isSpace(c)) break;
      if (c == '\\' && i + 1 < n) {
        value += text[i + 1];
        i += 2;
        continue;
      }
      value += c;
      ++i;
    }
    if (quoted && i < n) ++i;
    if (key == "host" || key == "hostaddr" || key == "port" || key == "dbname") kept[key] = value;
  }
  std::string shown = kept.count("host") ? kept["host"] : kept["hostaddr"];
  if (kept.count("port")) shown += ":" + kept["port"];
  if (kept.count("dbname")) shown += "/" + kept["dbname"];
  return shown;
}

}  // namespace

std::string redactedUrl(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) {
    // Without '=' the whole text is a database name, which libpq takes as such.
    return url.find('=') == std::string::npos ? url : redactedKeywords(url);
  }
  std::string rest = url.substr(scheme + 3);
  const auto query = rest.find('?');
  if (query != std::string::npos) rest = rest.substr(0, query);
  const auto at = rest.rfind('@');
  if (at != std::string::npos) rest = rest.substr(at + 1);
  return rest;
}

}  // namespace zelmora::storage
