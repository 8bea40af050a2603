#include "api/remote/http_client.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "api/remote/testing/fake_service.h"
#include "api/remote/testing/remote_fixture.h"

namespace zelmora::api::remote {
namespace {

// Wine's WinHttpCrackUrl cannot read a bracketed IPv6 address ("http://[::1]:9000" gives
// the host "[" and port 0); Windows' can. Only that case is left out, and only under Wine.
bool wineCannotCrack(const char* url) {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return wine && std::string(url).find('[') != std::string::npos;
#else
  (void)url;
  return false;
#endif
}

TEST(CheckServiceUrl, HttpsAnywherePlainHttpOnlyToThisMachine) {
  for (const char* ok :
       {"https://servicio.example/api", "http://127.0.0.1:8080", "http://127.9.9.9",
        "http://localhost:3000/v1", "http://[::1]:9000", "HTTP://LOCALHOST"}) {
    if (wineCannotCrack(ok)) continue;
    EXPECT_NO_THROW(checkServiceUrl(ok)) << ok;
  }
  for (const char* insecure : {"http://servicio.example", "http://192.168.1.10:8080",
                               "http://128.0.0.1", "http://localhost.example.com"}) {
    try {
      checkServiceUrl(insecure);
      ADD_FAILURE() << insecure;
    } catch (const domain::ServiceError& e) {
      EXPECT_STREQ(e.what(), kDireccionNoSegura) << insecure;
    }
  }
  for (const char* bad : {"", "servicio", "ftp://127.0.0.1/", "file:///etc/passwd"}) {
    EXPECT_THROW(checkServiceUrl(bad), domain::ServiceError) << bad;
  }
}

// A service that never answers, one that answers bytes that are not HTTP and one that
// is not there all end in a Spanish TransportError instead of a stuck call.
TEST(HttpClient, BrokenServicesEndInAClearError) {
  testing::FakeService hanging;
  hanging.hang("GET", "/me");
  testing::RawService garbage("esto no es HTTP\r\n\r\n");
  struct Case {
    std::string url;
    const char* message;
  };
  const std::vector<Case> cases = {
      {hanging.url() + "/me", kServicioSinRespuesta},
      {garbage.url() + "/me", kServicioIlegible},
      {testing::closedPortUrl() + "/me", kServicioInalcanzable},
  };
  HttpClient client(testing::shortTimeouts());
  for (const auto& c : cases) {
    try {
      client.send(HttpRequest{"GET", c.url, {}, std::nullopt});
      ADD_FAILURE() << c.url;
    } catch (const TransportError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.url;
    }
  }
}

TEST(HttpClient, ReturnsEveryStatusWithItsReasonPhrase) {
  testing::FakeService service;
  service.answer("DELETE", "/x", 418, "");
  service.answer("POST", "/y", 201, R"({"ok":1})");
  HttpClient client(testing::shortTimeouts());
  HttpResponse teapot = client.send(HttpRequest{"DELETE", service.url() + "/x", {}, std::nullopt});
  EXPECT_EQ(teapot.status, 418);
  EXPECT_EQ(teapot.statusText, "I'm a teapot");
  HttpResponse created = client.send(
      HttpRequest{"POST", service.url() + "/y", {{"Content-Type", "application/json"}}, "{}"});
  EXPECT_EQ(created.status, 201);
  EXPECT_EQ(created.body, R"({"ok":1})");
  EXPECT_EQ(service.last().body, "{}");
}

}  // namespace
}  // namespace zelmora::api::remote
