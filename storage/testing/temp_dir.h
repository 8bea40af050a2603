// A unique temporary folder for one test, removed with everything in it at the end.
// Thread-safety: one owner.
#pragma once

#include <filesystem>
#include <string>

namespace zelmora::storage::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  // path() / name
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace zelmora::storage::testing
