// Hostile requests against the running service: bodies nested, huge or compressed,
// clients that send slowly, and requests the HTTP library refuses by itself. Each must cost only its own request; the service keeps
// answering everyone else. Traffic only to 127.0.0.1, bounded in count and time.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

#include "hub/pgtest/running_hub.h"
#include "transport/gzip.h"
#include "transport/request_body.h"
#include "transport/testing/raw_http.h"
#include "transport/transport_errors.h"

namespace zelmora::hub {
namespace {

using storage::Json;
using Clock = std::chrono::steady_clock;

using transport::testing::RawConnection;

class HubRequestRules : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
  }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", hubRun.server->port());
    c.set_read_timeout(std::chrono::seconds(5));
    c.set_connection_timeout(std::chrono::seconds(2));
    return c;
  }
  bool healthy() {
    auto c = client();
    c.set_read_timeout(std::chrono::seconds(2));
    const auto r = c.Get("/health");
    return r && r->status == 200;
  }
  static std::string statusLine(const std::string& answer) { return RawConnection::statusLine(answer); }
  // A refusal sent while the client still has bytes unread may reach it or be lost to
  // the closed connection's reset; what it never is: another answer.
  static void expectRefusedOrClosed(const std::string& answer, const std::string& line) {
    if (!answer.empty()) EXPECT_EQ(statusLine(answer), line) << answer.substr(0, 300);
  }

  pgtest::RunningHub hubRun{{}, [](HubOptions& o) {
                              o.limits.maxBodyBytes = std::size_t{256} << 10;
                              o.limits.requestTimeout = std::chrono::milliseconds(1500);
                              o.limits.ioTimeout = std::chrono::milliseconds(1000);
                            }};
};

TEST_F(HubRequestRules, ADeeplyNestedBodyIsRefusedAndTheServiceStaysUp) {
  // ~200 KB of brackets: the library's recursive parser runs out of stack on it.
  for (const std::string path : {"/auth/login", "/opticas", "/nada"}) {
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    const auto r = client().Post(path, nested, "application/json");
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 400) << path;
    EXPECT_EQ(Json::parse(r->body)["error"], "El cuerpo de la petición no es JSON válido.");
  }
  EXPECT_TRUE(healthy());
}

TEST_F(HubRequestRules, BodiesPastTheLimitOrCompressedAreRefusedBeforeTheyAreRead) {
  const std::size_t limit = std::size_t{256} << 10;
  const std::string tooLarge = transport::bodyTooLargeMessage(limit);
  // Declared larger than the limit: refused from the headers (the client may see the
  // answer or a closed connection, never a 200 or a 5xx).
  {
    RawConnection raw(hubRun.server->port());
    ASSERT_TRUE(raw.connected());
    raw.send("POST /auth/login HTTP/1.1\r\nHost: h\r\nContent-Type: application/json\r\nContent-Length: 104857600\r\n\r\n{");
    bool closed = false;
    const std::string answer = raw.readUntilClosed(std::chrono::seconds(3), &closed);
    EXPECT_TRUE(closed);  // at once, not after waiting for a body
    expectRefusedOrClosed(answer, "HTTP/1.1 413 Payload Too Large");
    if (!answer.empty()) {
      EXPECT_NE(answer.find(Json{{"error", tooLarge}}.dump()), std::string::npos) << answer;
    }
  }
  // Compressed: a few KB of gzip that would inflate to 64 MB, refused unread.
  const std::string bomb = transport::gzip(std::string(std::size_t{64} << 20, ' '));
  for (const char* coding : {"gzip", "deflate", "br", "GZip"}) {
    const auto r = client().Post("/auth/login", {{"Content-Encoding", coding}}, bomb, "application/json");
    ASSERT_TRUE(r) << coding;
    EXPECT_EQ(r->status, 415) << coding;
    EXPECT_EQ(Json::parse(r->body)["error"], std::string(transport::kCompressedBodyMessage));
  }
  // Chunked (no declared length): counted while read, refused past the limit.
  {
    RawConnection raw(hubRun.server->port());
    ASSERT_TRUE(raw.connected());
    raw.send("POST /opticas HTTP/1.1\r\nHost: h\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk(64 << 10, ' ');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    for (int i = 0; i < 8; ++i) {
      if (!raw.send(size + chunk + "\r\n")) break;
    }
    raw.send("0\r\n\r\n");
    bool closed = false;
    const std::string answer = raw.readUntilClosed(std::chrono::seconds(3), &closed);
    EXPECT_TRUE(closed);
    expectRefusedOrClosed(answer, "HTTP/1.1 413 Payload Too Large");
  }
  // A chunked body where the service reads none.
  {
    RawConnection raw(hubRun.server->port());
    ASSERT_TRUE(raw.connected());
    raw.send("GET /health HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(statusLine(raw.readUntilClosed(std::chrono::seconds(3))), "HTTP/1.1 400 Bad Request");
  }
  // At the limit, a body is read and judged as usual.
  const auto atLimit = client().Post("/auth/login", std::string(limit, ' '), "application/json");
  ASSERT_TRUE(atLimit);
  EXPECT_EQ(atLimit->status, 400);
  EXPECT_TRUE(healthy());
}

TEST_F(HubRequestRules, SlowClientsCostOnlyTheirOwnConnection) {
  // More slow clients than the database pool (4 here) and than the old worker count:
  // each sends a request line and then one header line now and then.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 12; ++i) {
    slow.push_back(std::make_unique<RawConnection>(hubRun.server->port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("GET /health HTTP/1.1\r\nHost: h\r\n");
  }
  // Answered while every slow client still holds its connection: the answer did not
  // wait for any of them to be cut (nor, with a short listen queue, for a SYN sent
  // again a second later).
  EXPECT_TRUE(healthy());
  for (auto& s : slow) {
    bool closed = false;
    s->readUntilClosed(std::chrono::milliseconds(1), &closed);
    EXPECT_FALSE(closed);
    s->send("X-Lento: 1\r\n");
  }
  // Each slow request is cut at its deadline (1.5 s here) although bytes keep coming.
  bool closed = false;
  const std::string cut = slow[0]->readUntilClosed(std::chrono::seconds(4), &closed);
  EXPECT_TRUE(closed) << cut;
  EXPECT_TRUE(healthy());
}

TEST_F(HubRequestRules, WhatTheLibraryRefusesByItselfIsASpanishJsonErrorAndALogLine) {
  struct Case {
    std::string request;
    std::string statusLine;
    std::string error;
  };
  const std::string host = "Host: h\r\n";
  const std::vector<Case> cases = {
      // No operation of the service is reached by these methods (no origin is allowed here,
      // so OPTIONS is not a preflight).
      {"TRACE / HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 Method Not Allowed", "Método no permitido"},
      {"OPTIONS /nada HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 Method Not Allowed", "Método no permitido"},
      {"CONNECT h:443 HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 405 Method Not Allowed", "Método no permitido"},
      // A path past the library's length (8 KB), and requests that are not HTTP.
      {"GET /" + std::string(100 << 10, 'a') + " HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 414 URI Too Long",
       "La dirección de la solicitud es demasiado larga"},
      {"GARBAGE\r\n\r\n", "HTTP/1.1 400 Bad Request", "Solicitud no válida"},
      {"GET /health HTTP/9.9\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request", "Solicitud no válida"},
      {"BREW /cafe HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 400 Bad Request", "Solicitud no válida"},
      {"GET /health HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 400 Bad Request",
       "Solicitud no válida"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 40));
    RawConnection raw(hubRun.server->port());
    ASSERT_TRUE(raw.connected());
    raw.send(c.request);
    const std::string answer = raw.readAnswer(std::chrono::seconds(4));
    EXPECT_EQ(RawConnection::statusLine(answer), c.statusLine);
    EXPECT_EQ(RawConnection::header(answer, "Content-Type"), "application/json");
    EXPECT_EQ(Json::parse(RawConnection::body(answer), nullptr, false), (Json{{"error", c.error}})) << answer;
    if (c.statusLine.find(" 405 ") != std::string::npos) {
      EXPECT_EQ(RawConnection::header(answer, "Allow"), "GET, HEAD, POST, PUT, PATCH, DELETE");
    }
  }
  // Each is one log line; a refused request line is logged without what the stranger sent.
  const std::string log = hubRun.log.str();
  EXPECT_NE(log.find(" hub: TRACE / 405 "), std::string::npos) << log;
  EXPECT_NE(log.find(" hub: - - 414 "), std::string::npos) << log;
  EXPECT_NE(log.find(" hub: - - 400 "), std::string::npos) << log;
  EXPECT_EQ(log.find("aaaaaaaa"), std::string::npos);
  EXPECT_EQ(log.find("GARBAGE"), std::string::npos);
  EXPECT_TRUE(healthy());
}

TEST_F(HubRequestRules, APathCannotForgeALogLine) {
  // Decoded, %0A is a line break and %20 a space: a stranger's path would otherwise
  // start a line of its own, with a status and an account of its choosing.
  RawConnection raw(hubRun.server->port());
  ASSERT_TRUE(raw.connected());
  raw.send("GET /x%0A2026-01-01T00:00:00.000Z%20hub:%20POST%20/opticas%20200 HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(RawConnection::statusLine(raw.readAnswer(std::chrono::seconds(4))), "HTTP/1.1 404 Not Found");
  const std::string log = hubRun.log.str();
  EXPECT_EQ(log.find("\n2026-01-01T"), std::string::npos) << log;
  EXPECT_NE(log.find(" hub: GET /x\\x0a2026-01-01T00:00:00.000Z\\x20hub:\\x20POST\\x20/opticas\\x20200 404 "),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace zelmora::hub
