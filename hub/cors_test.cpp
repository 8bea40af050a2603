// The service's cross-origin rules without a server (the HTTP side: hub_server_pgtest.cpp).
#include "hub/cors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zelmora::hub {
namespace {

// The constructor does the checking, so building a policy from one origin is the whole test.
// Refused rows include a lone trailing slash, user information before the host and a port with a
// letter in it.
TEST(Cors, OriginsAreSchemeHostAndPortOnly) {
  struct Case {
    const char* origin;
    bool valid;
  };
  const Case cases[] = {
      {"https://tienda.example", true},   {"http://127.0.0.1:8080", true}, {"HTTPS://Tienda.Example:443", true},
      {"http://[::1]:5173", true},        {"*", false},                    {"null", false},
      {"https://tienda.example/", false}, {"https://tienda.example/app", false},
      {"ftp://tienda.example", false},    {"https://", false},             {"https://a@tienda.example", false},
      {"https://tienda.example:80a", false},
  };
  for (const auto& c : cases) {
    if (c.valid) {
      EXPECT_NO_THROW(CorsPolicy({c.origin})) << c.origin;
    } else {
      EXPECT_THROW(CorsPolicy({c.origin}), std::invalid_argument) << c.origin;
    }
  }
}

TEST(Cors, OnlyAListedOriginIsAllowed) {
  // Listed in mixed case but queried and echoed in lower case, so the expectations below hold only
  // if construction normalises the entry.
  const CorsPolicy policy({"HTTPS://Tienda.Example"});
  EXPECT_TRUE(policy.allows("https://tienda.example"));
  // Each near miss differs in one part: a longer host that has the listed one as prefix, the
  // scheme, or the port.
  for (const char* other : {"", "https://tienda.example.evil", "http://tienda.example", "https://tienda.example:444"}) {
    EXPECT_FALSE(policy.allows(other)) << other;
    EXPECT_EQ(policy.preflight(other).status, 403) << other;
    // The whole list is compared, so the order, with Vary first, is pinned too.
    EXPECT_EQ(policy.answerHeaders(other), (HeaderList{{"Vary", "Origin"}})) << other;
  }
  EXPECT_EQ(policy.answerHeaders("https://tienda.example"),
            (HeaderList{{"Vary", "Origin"}, {"Access-Control-Allow-Origin", "https://tienda.example"}}));
}

TEST(Cors, OffAddsNothing) {
  // With no origins, even Vary must be absent.
  const CorsPolicy off;
  EXPECT_FALSE(off.enabled());
  EXPECT_TRUE(off.answerHeaders("https://tienda.example").empty());
}

}  // namespace
}  // namespace zelmora::hub
