// Loads one file of the table of cases shared with the page (domain/testdata/, format in
// its README), for the tests of any folder: from ZELMORA_SOURCE_DIR when ctest runs them,
// else beside this source tree. Header only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelmora::case_tables {

inline nlohmann::ordered_json load(const std::string& file) {
  std::filesystem::path root;
  if (const char* env = std::getenv("ZELMORA_SOURCE_DIR")) {
    root = env;
  } else {
    root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  }
  std::ifstream in(root / "domain" / "testdata" / file);
  EXPECT_TRUE(in.good()) << "missing domain/testdata/" << file << " under " << root;
  return nlohmann::ordered_json::parse(in);
}

}  // namespace zelmora::case_tables
