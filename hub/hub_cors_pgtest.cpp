// Cross-origin access over real HTTP on 127.0.0.1 (a real PostgreSQL behind): a listed
// origin's preflight and answers, error answers included, another origin's, and a
// service started without --allow-origin, which adds nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include "hub/cors.h"
#include "hub/pgtest/running_hub.h"

namespace zelmora::hub {
namespace {

// The two origins differ only in their port, which already makes them different origins, so kOther
// passes for kSite only if the service ignores the port. No test here lists kOther.
constexpr const char* kSite = "http://127.0.0.1:5173";
constexpr const char* kOther = "http://127.0.0.1:5174";

// Sends one request over a fresh client, so no connection is shared between cases. An empty origin
// sends no Origin header at all, and a method other than OPTIONS or POST goes out as a GET.
httplib::Result ask(const pgtest::RunningHub& hub, const std::string& method, const std::string& path,
                    const std::string& origin) {
  httplib::Client client("127.0.0.1", hub.server->port());
  httplib::Headers h;
  if (!origin.empty()) h.emplace("Origin", origin);
  // A browser announces the coming call this way before it sends JSON with its own headers. The
  // announced method is POST whatever the path, even for /me.
  if (method == "OPTIONS") {
    h.emplace("Access-Control-Request-Method", "POST");
    h.emplace("Access-Control-Request-Headers", "authorization,content-type,x-optica-id");
    return client.Options(path, h);
  }
  // Well-formed JSON with credentials the table expects to be refused with 401, so an error answer
  // has its headers checked too.
  if (method == "POST") return client.Post(path, h, R"({"email":"ana@sol.pe","password":"mala"})", "application/json");
  return client.Get(path, h);
}

TEST(HubCors, AListedOriginMayCallTheServiceAndNoOtherMay) {
  pgtest::RunningHub hub({kSite});
  if (!hub.available()) GTEST_SKIP() << "no PostgreSQL cluster";
  struct Case {
    const char* method;
    const char* path;
    const char* origin;
    int status;
    bool allowed;
  };
  const Case cases[] = {
      {"OPTIONS", "/me", kSite, 204, true},       {"OPTIONS", "/auth/login", kOther, 403, false},
      {"GET", "/health", kSite, 200, true},       {"GET", "/health", kOther, 200, false},
      {"GET", "/me", kSite, 401, true},           {"POST", "/auth/login", kSite, 401, true},
      {"GET", "/health", "", 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " from " + c.origin);
    const auto r = ask(hub, c.method, c.path, c.origin);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    // Expected in every case, even without an Origin: the answer depends on that header, and a
    // cache must not hand one origin's answer to another.
    EXPECT_EQ(r->get_header_value("Vary"), "Origin");
    // get_header_value gives an empty string for an absent header, so the refused cases expect no
    // permission.
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.allowed ? kSite : "");
    if (std::string(c.method) == "OPTIONS" && c.allowed) {
      EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), kCorsAllowedHeaders);
      EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), kCorsAllowedMethods);
    }
  }
}

TEST(HubCors, WithoutListedOriginsNothingChanges) {
  pgtest::RunningHub hub;
  if (!hub.available()) GTEST_SKIP() << "no PostgreSQL cluster";
  for (const char* method : {"OPTIONS", "GET"}) {
    const auto r = ask(hub, method, "/health", kSite);
    ASSERT_TRUE(r);
    // The OPTIONS request carries full preflight headers here too, so anything but 204 shows it
    // was not answered as a preflight.
    EXPECT_NE(r->status, 204) << method;
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << method;
    EXPECT_FALSE(r->has_header("Vary")) << method;
  }
}

}  // namespace
}  // namespace zelmora::hub
