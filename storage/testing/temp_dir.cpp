/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it with its
 * owner.
 */
#include "storage/testing/temp_dir.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zelmora::storage::testing {
namespace {

// Separates folders made in one process even when the clock gives them the same stamp.
std::atomic<unsigned> counter{0};

long processId() {
#ifndef _WIN32
  return static_cast<long>(::getpid());
#else
  // Here names differ by stamp and counter alone; create_directory still detects a clash.
  return 0;
#endif
}

}  // namespace

TempDir::TempDir() {
  const auto base = std::filesystem::temp_directory_path();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zelmora-test-" + std::to_string(processId()) + "-" + std::to_string(stamp) + "-" +
                             std::to_string(counter++));
    // create_directory is false when it already exists: take another name.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir() {
  // With an error code, a failed removal doesn't throw out of the destructor; the folder just
  // stays.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zelmora::storage::testing
