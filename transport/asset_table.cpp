#include "transport/asset_table.h"

#include <cassert>

#include "transport/gzip.h"

namespace zelmora::transport {

std::string EmbeddedFile::bytes() const { return gunzip(gzipBytes(), size + 1); }

AssetTable::AssetTable(const EmbeddedFile* files, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    assert(!files[i].path.empty() && files[i].path.front() == '/');
    byPath_.emplace(files[i].path, &files[i]);
  }
}

const EmbeddedFile* AssetTable::find(std::string_view path) const {
  const auto it = byPath_.find(path);
  return it == byPath_.end() ? nullptr : it->second;
}

const EmbeddedFile* AssetTable::resolve(std::string_view requestPath) const {
  if (requestPath.empty() || requestPath == "/") return find("/index.html");
  if (const auto* file = find(requestPath)) return file;
  const auto slash = requestPath.find_last_of('/');
  const auto last = slash == std::string_view::npos ? requestPath : requestPath.substr(slash + 1);
  // The page's own routes (/ventas, /cuenta/personal) have no extension; a name with a dot
  // is a file the build did not produce, and handing index.html for it would hide the error.
  if (last.find('.') == std::string_view::npos) return find("/index.html");
  return nullptr;
}

bool AssetTable::isImmutable(std::string_view path) { return path.rfind("/assets/", 0) == 0; }

}  // namespace zelmora::transport
