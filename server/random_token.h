// Access tokens for `zelmora serve`: 32 bytes from the kernel's cryptographic random
// source, as 64 lower-case hex digits (safe in a URL without escaping).
// Errors: std::runtime_error when the random source fails (never a weak fallback).
// Thread-safety: safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace zelmora::server {

std::string newAccessToken();
// A token given on the command line must also be URL-safe: [A-Za-z0-9._~-], 1..256 chars.
bool isValidAccessToken(std::string_view token);

}  // namespace zelmora::server
