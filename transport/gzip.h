// gzip framing (RFC 1952) over zlib, for the files the executable carries.
//
// Owns nothing. `gzip` compresses at the best level (done once, at build time);
// `gunzip` restores the bytes and refuses anything that is not one complete gzip member
// or that would grow past `maxSize` (a corrupt table must not exhaust memory).
// Errors: std::runtime_error. Thread-safety: pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmora::transport {

std::string gzip(std::string_view bytes);
std::string gunzip(std::string_view gz, std::size_t maxSize = std::size_t{256} << 20);

}  // namespace zelmora::transport
