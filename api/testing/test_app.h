// A whole local program for tests: a migrated shop database and a client store in a
// temporary folder, a fixed clock, and the dispatcher with its database worker.
// `call` goes through the real protocol (request text in, answer text out) and returns
// the parsed answer, so tests see exactly what the page sees.
// Thread-safety: `call` may be used from several threads (the dispatcher's guarantee).
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "api/core_dispatcher.h"
#include "domain/clock.h"
#include "storage/client_store.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::api::testing {

using Json = nlohmann::ordered_json;

// 2026-03-10T15:00:00Z: a fixed instant, so time rules never depend on the run.
inline constexpr std::int64_t kTestNowMs = 1773154800000;

class TestApp {
 public:
  explicit TestApp(FacadeOptions options = {});
  ~TestApp();

  // The parsed answer of POST /ipc/<name> with {"args": args, "ctx": ctx}.
  Json call(const std::string& name, Json args = Json::array(), Json ctx = Json::object());
  // The raw answer text for a raw body.
  std::string raw(const std::string& name, const std::string& body);

  // The data of a call that must succeed (fails the test otherwise, returns null).
  Json data(const std::string& name, Json args = Json::array(), Json ctx = Json::object());

  // boot.decide, then completeSetup without demo ("Óptica Prueba", "Central"), so the
  // operations that need an active branch work.
  void setUpShop();

  // Creates an active staff member with the role and PIN (as the implicit owner, PINs off);
  // returns its id.
  std::string addStaff(const std::string& role, const std::string& nombre,
                       const std::string& pin = "1234");

  Dispatcher& dispatcher() { return *dispatcher_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // Lets a test stop the worker and look at the files afterwards.
  void stop() { dispatcher_.reset(); }

 private:
  storage::testing::TempDir dir_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

// A call context with the acting member (and PIN, and elevation token) set.
Json actor(const std::string& id, const std::string& pin = "", const std::string& token = "");

}  // namespace zelmora::api::testing
