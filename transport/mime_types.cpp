/*
 * Maps a path's extension to a Content-Type by a linear search of a constant table, falling back
 * to a generic binary type.
 */
#include "transport/mime_types.h"

#include <cctype>

namespace zelmora::transport {
namespace {

struct MimeEntry {
  std::string_view extension;
  std::string_view type;
};

constexpr MimeEntry kTypes[] = {
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"map", "application/json; charset=utf-8"},
    {"webmanifest", "application/manifest+json; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
};

}  // namespace

// Only the part after the last slash is searched for a dot, so "v1.2/readme" has no extension,
// while "app.min.JS" gives "js" and matches. A name ending in a dot gives an empty extension,
// which matches no entry.
std::string mimeTypeForPath(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string_view::npos) {
    std::string ext;
    for (char c : name.substr(dot + 1)) {
      // The table is lower case; the cast is needed because tolower is undefined for negative char
      // values.
      ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& entry : kTypes) {
      if (entry.extension == ext) return std::string(entry.type);
    }
  }
  return "application/octet-stream";
}

}  // namespace zelmora::transport
