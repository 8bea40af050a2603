// A fresh PostgreSQL database for one test, on the throwaway cluster the test run
// started (scripts/pg-cluster): created empty, dropped with everything in it at the end.
// The cluster's URL comes from ZELMORA_TEST_PG_URL, else from the file named by
// ZELMORA_TEST_PG_URL_FILE. Without either, `available()` is false and tests skip.
#pragma once

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "storage/postgres_database.h"

namespace zelmora::pgtest {

inline std::string clusterUrl() {
  if (const char* url = std::getenv("ZELMORA_TEST_PG_URL"); url && *url) return url;
  if (const char* file = std::getenv("ZELMORA_TEST_PG_URL_FILE"); file && *file) {
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    return url;
  }
  return {};
}

class TestDatabase {
 public:
  TestDatabase() : admin_(clusterUrl()) {
    if (admin_.empty()) return;
    std::random_device rd;
    name_ = "zt_" + std::to_string(rd()) + std::to_string(rd());
    auto db = storage::PostgresDatabase::open(admin_);
    // A name of digits made here: the one place a name is spliced, in tests only.
    db->execute("CREATE DATABASE " + name_);
    const auto slash = admin_.rfind('/');
    url_ = admin_.substr(0, slash + 1) + name_;
  }
  ~TestDatabase() {
    if (name_.empty()) return;
    try {
      storage::PostgresDatabase::open(admin_)->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool available() const { return !url_.empty(); }
  const std::string& url() const { return url_; }
  std::unique_ptr<storage::PostgresDatabase> open() const { return storage::PostgresDatabase::open(url_); }

 private:
  std::string admin_;
  std::string name_;
  std::string url_;
};

#define ZELMORA_REQUIRE_PG(db) \
  if (!(db).available()) GTEST_SKIP() << "no PostgreSQL cluster (run under scripts/pg-cluster or ctest)"

}  // namespace zelmora::pgtest
