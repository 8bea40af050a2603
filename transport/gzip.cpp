/*
 * Compresses and restores gzip data held entirely in memory. Compression makes one zlib call into
 * a buffer sized beforehand; decompression loops over a fixed buffer, since the restored size is
 * not known in advance.
 */
#include "transport/gzip.h"

#include <stdexcept>

#include <zlib.h>

namespace zelmora::transport {
namespace {
// windowBits 15 plus 16 selects the gzip wrapper instead of the bare zlib one.
constexpr int kGzipWindowBits = 15 + 16;
}  // namespace

std::string gzip(std::string_view bytes) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("gzip: deflateInit2 failed");
  }
  // deflateBound gives the worst-case size, so a single Z_FINISH call has room to complete; the
  // surplus is cut off afterwards.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("gzip: deflate did not finish");
  return out;
}

std::string gunzip(std::string_view gz, std::size_t maxSize) {
  z_stream zs{};
  if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) {
    throw std::runtime_error("gunzip: inflateInit2 failed");
  }
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  zs.avail_in = static_cast<uInt>(gz.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      throw std::runtime_error("gunzip: corrupt data");
    }
    const std::size_t produced = sizeof buffer - zs.avail_out;
    // Checked before appending, so the result never exceeds maxSize: with a limit of 20000, a full
    // first chunk of 16384 leaves room for 3616 more bytes.
    if (out.size() + produced > maxSize) {
      inflateEnd(&zs);
      throw std::runtime_error("gunzip: data larger than allowed");
    }
    out.append(buffer, produced);
    // Input that ran out after being consumed without output. When zlib can make no progress at
    // all it returns Z_BUF_ERROR, reported above as corrupt.
    if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
      inflateEnd(&zs);
      throw std::runtime_error("gunzip: truncated data");
    }
  }
  inflateEnd(&zs);
  return out;
}

}  // namespace zelmora::transport
