// Paths and UTF-8 text, alike on every platform.
//
// The core's texts are UTF-8. On Linux a path's narrow form is its bytes; on Windows the
// narrow constructor and `string()` use the system's ANSI code page, which cannot hold
// every folder name (a user "Núñez" is fine in Western code pages, "Łukasz" is not), and
// SQLite's file names are UTF-8 on every platform. So a path becomes text, and text a
// path, through these two only.
// Thread-safety: pure functions.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zelmora::storage {

inline std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path pathFromText(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace zelmora::storage
