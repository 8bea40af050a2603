// Hostile requests against the running service: bodies nested, huge or compressed, and
// clients that send slowly. Each must cost only its own request; the service keeps
// answering everyone else. Traffic only to 127.0.0.1, bounded in count and time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

#include "hub/pgtest/running_hub.h"
#include "transport/gzip.h"
#include "transport/request_body.h"
#include "transport/transport_errors.h"

namespace zelmora::hub {
namespace {

using storage::Json;
using Clock = std::chrono::steady_clock;

// A raw connection to the service, for requests no HTTP client would send.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Everything the server sends until it closes, or until `limit` passes.
  std::string readUntilClosed(std::chrono::milliseconds limit, bool* closed = nullptr) {
    std::string got;
    const auto end = Clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        return got;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    if (closed) *closed = false;
    return got;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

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
  static std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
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

}  // namespace
}  // namespace zelmora::hub
