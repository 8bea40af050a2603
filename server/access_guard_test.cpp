/*
 * Checks which Host, Origin and Authorization values pass the access guard, and what form an
 * access token takes. Near misses sit beside accepted values, so loosening a comparison to a
 * prefix match fails a case.
 */
#include "server/access_guard.h"

#include <gtest/gtest.h>

#include "server/random_token.h"

namespace zelmora::server {
namespace {

TEST(AccessGuardTest, HostMustNameLoopbackAndPort) {
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:8123", true},   {"localhost:8123", true},      {"127.0.0.1:8124", false},
      {"127.0.0.1", false},       {"localhost", false},          {"evil.example:8123", false},
      {"127.0.0.1.evil:8123", false}, {"[::1]:8123", false},      {"", false},
      {"LOCALHOST:8123x", false}, {"0.0.0.0:8123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAllowedHost(c.host, 8123), c.allowed) << c.host;
}

TEST(AccessGuardTest, OriginMustBeOurOwnWhenSent) {
  EXPECT_TRUE(isAllowedOrigin("", false, 8123));
  EXPECT_TRUE(isAllowedOrigin("http://127.0.0.1:8123", true, 8123));
  EXPECT_TRUE(isAllowedOrigin("http://localhost:8123", true, 8123));
  // Sent but empty is refused, though the same empty string passes above when the flag says no
  // header came.
  for (const char* origin : {"", "null", "http://evil.example", "http://127.0.0.1:9999",
                             "https://127.0.0.1:8123", "http://127.0.0.1:8123/"}) {
    EXPECT_FALSE(isAllowedOrigin(origin, true, 8123)) << origin;
  }
}

// Only the scheme ignores case: BEARER abc123 passes, Bearer ABC123 does not.
TEST(AccessGuardTest, BearerTokenComparison) {
  const std::string token = "abc123";
  struct Case {
    std::string header;
    bool ok;
  } cases[] = {
      {"Bearer abc123", true},  {"bearer abc123", true},   {"BEARER abc123", true},
      {"Bearer abc12", false},  {"Bearer abc1234", false}, {"Bearer abc124", false},
      {"Bearer ", false},       {"", false},               {"Basic abc123", false},
      {"abc123", false},        {"Bearer  abc123", false}, {"Bearer ABC123", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bearerMatches(c.header, token), c.ok) << c.header;
}

TEST(RandomTokenTest, TokensAreLongUrlSafeAndDistinct) {
  const std::string a = newAccessToken(), b = newAccessToken();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(isValidAccessToken(a));
  // HttpHost::url() appends the token to the query string unescaped, so characters such as & and ?
  // must be refused.
  for (const char* bad : {"", "a b", "a/b", "tok?en", "ñ", "a&b=c"}) {
    EXPECT_FALSE(isValidAccessToken(bad)) << bad;
  }
  EXPECT_TRUE(isValidAccessToken("test-token_1.2~3"));
}

}  // namespace
}  // namespace zelmora::server
