// The page's files as carried inside the executable, and how a request path finds one.
//
// Owns: nothing; it indexes an array of EmbeddedFile that lives for the whole process
//   (the generated table of the executable, or a test's own array).
// Guarantees: `resolve` maps "/" to "/index.html"; a path with no dot in its last
//   segment that names no file is an address of the page's own router and gets
//   "/index.html"; any other unknown path gets nullptr (the transport answers 404).
//   Lookups compare whole paths against the table, so no request can reach anything
//   outside it ("..", "%2e", absolute paths simply name no entry).
// Thread-safety: immutable after construction; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelmora::transport {

struct EmbeddedFile {
  std::string_view path;      // "/index.html", "/assets/index-3f2a.js"
  std::string_view mimeType;  // Content-Type to send
  const unsigned char* gzipData;
  std::size_t gzipSize;
  std::size_t size;           // uncompressed size

  std::string_view gzipBytes() const {
    return {reinterpret_cast<const char*>(gzipData), gzipSize};
  }
  // The original bytes (decompressed on each call; files are small).
  std::string bytes() const;
};

class AssetTable {
 public:
  AssetTable() = default;
  // REQUIRES: `files` outlives the table; paths start with '/' and are unique.
  AssetTable(const EmbeddedFile* files, std::size_t count);

  const EmbeddedFile* find(std::string_view path) const;
  const EmbeddedFile* resolve(std::string_view requestPath) const;
  std::size_t size() const { return byPath_.size(); }

  // Hashed build outputs (under /assets/) never change under the same name, so they may
  // be cached for good; everything else is revalidated.
  static bool isImmutable(std::string_view path);

 private:
  std::unordered_map<std::string_view, const EmbeddedFile*> byPath_;
};

}  // namespace zelmora::transport
