// Drives a real HttpHost on 127.0.0.1 with cpp-httplib's client (and raw sockets for
// misbehaving clients), with an echo dispatcher behind it.
#include "server/http_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "transport/gzip.h"
#include "transport/mime_types.h"
#include "transport/request_body.h"
#include "transport/testing/raw_http.h"
#include "server/testing/echo_dispatcher.h"
#include "transport/transport_errors.h"

namespace zelmora::server {

using namespace transport;

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kToken = "test-token";
const std::string kIndex = "<!doctype html><title>Zelmora</title><p>Cargando…</p>";
const std::string kScript = std::string(20000, ';') + "console.log('ok')";

class HttpHostTest : public ::testing::Test {
 protected:
  void start(HttpHostOptions options = {}) {
    for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
             {"/index.html", kIndex}, {"/assets/index-3f2a.js", kScript}, {"/favicon.svg", "<svg/>"}}) {
      owned_.push_back({path, mimeTypeForPath(path), gzip(text), text.size()});
    }
    for (const auto& f : owned_) {
      files_.push_back({f.path, f.mime, reinterpret_cast<const unsigned char*>(f.gz.data()),
                        f.gz.size(), f.size});
    }
    assets_ = AssetTable(files_.data(), files_.size());
    options.token = kToken;
    host_ = std::make_unique<HttpHost>(dispatcher_, assets_, options);
    port_ = host_->bind();
    thread_ = std::thread([this] { host_->run(); });
  }
  void TearDown() override {
    if (host_) host_->stop();
    if (thread_.joinable()) thread_.join();
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(10, 0);
    c.set_read_timeout(10, 0);
    return c;
  }
  httplib::Headers auth() { return {{"Authorization", std::string("Bearer ") + kToken}}; }
  httplib::Result call(const std::string& name, const std::string& body,
                       httplib::Headers headers) {
    return client().Post(("/ipc/" + name).c_str(), headers, body, "application/json");
  }

  struct OwnedFile {
    std::string path, mime, gz;
    std::size_t size;
  };
  std::vector<OwnedFile> owned_;
  std::vector<EmbeddedFile> files_;
  AssetTable assets_;
  testing::EchoDispatcher dispatcher_;
  std::unique_ptr<HttpHost> host_;
  std::thread thread_;
  int port_ = 0;
};

void expectEnvelope(const httplib::Result& res, int status, std::string_view message) {
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, status);
  const Json body = Json::parse(res->body);
  EXPECT_EQ(body["error"]["kind"], "ApiError");
  EXPECT_EQ(body["error"]["status"], status);
  EXPECT_EQ(body["error"]["message"], std::string(message));
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
}

TEST_F(HttpHostTest, CallsReachTheDispatcherOnlyWithTheToken) {
  start();
  EXPECT_EQ(host_->url(), "http://127.0.0.1:" + std::to_string(port_) + "/?token=test-token");
  struct Case {
    const char* authorization;  // nullptr: header absent
    int status;
  } cases[] = {
      {nullptr, 401},
      {"Bearer wrong", 401},
      {"Bearer test-token2", 401},
      {"Bearer test-toke", 401},
      {"Basic test-token", 401},
      {"test-token", 401},
      {"Bearer test-token", 200},
      {"bearer test-token", 200},
  };
  for (const auto& c : cases) {
    httplib::Headers headers;
    if (c.authorization) headers.emplace("Authorization", c.authorization);
    auto res = call("boot.decide", R"({"args":[]})", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << (c.authorization ? c.authorization : "(none)");
    if (c.status == 401) expectEnvelope(res, 401, kUnauthorizedMessage);
  }
  EXPECT_EQ(dispatcher_.calls(), 2);  // only the two authorised calls reached it

  auto res = call("searchItems", R"({"args":["montura"],"ctx":{"actorId":"s1"}})", auth());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  const Json answer = Json::parse(res->body);
  EXPECT_EQ(answer["data"]["name"], "searchItems");
  EXPECT_EQ(answer["data"]["body"], R"({"args":["montura"],"ctx":{"actorId":"s1"}})");
}

TEST_F(HttpHostTest, RefusesForeignHostsAndOrigins) {
  start();
  const std::string own = "127.0.0.1:" + std::to_string(port_);
  const std::string local = "localhost:" + std::to_string(port_);
  struct Case {
    std::string host, origin;  // empty origin: not sent
    int status;
    std::string_view message;
  } cases[] = {
      {own, "", 200, ""},
      {local, "", 200, ""},
      {own, "http://" + own, 200, ""},
      {local, "http://" + local, 200, ""},
      {"evil.example", "", 403, kHostRefusedMessage},
      {"evil.example:" + std::to_string(port_), "", 403, kHostRefusedMessage},
      {"127.0.0.1:1", "", 403, kHostRefusedMessage},
      {own, "http://evil.example", 403, kOriginRefusedMessage},
      {own, "null", 403, kOriginRefusedMessage},
      {own, "http://127.0.0.1:1", 403, kOriginRefusedMessage},
  };
  for (const auto& c : cases) {
    for (bool ipc : {true, false}) {
      httplib::Headers headers = auth();
      headers.emplace("Host", c.host);
      if (!c.origin.empty()) headers.emplace("Origin", c.origin);
      auto res = ipc ? client().Post("/ipc/ping", headers, "{}", "application/json")
                     : client().Get("/", headers);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, c.status) << c.host << " " << c.origin << (ipc ? " ipc" : " page");
      if (c.status != 200) expectEnvelope(res, c.status, c.message);
      EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
    }
  }
  // A CORS preflight is a cross-origin request like any other.
  httplib::Headers preflight = {{"Origin", "http://evil.example"},
                                {"Access-Control-Request-Method", "POST"}};
  auto res = client().Options("/ipc/ping", preflight);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
}

TEST_F(HttpHostTest, OversizedBodiesAreRefusedWithAClearAnswer) {
  HttpHostOptions options;
  options.maxBodyBytes = std::size_t{1} << 20;  // 1 MiB keeps the test light
  start(options);
  const std::string message = bodyTooLargeMessage(options.maxBodyBytes);
  EXPECT_EQ(message, "La solicitud supera el tamaño máximo de 1 MiB");

  // Exactly at the limit passes.
  auto res = call("store.set", std::string(options.maxBodyBytes, 'a'), auth());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);

  // One byte more, with a declared length: drained and answered.
  expectEnvelope(call("store.set", std::string(options.maxBodyBytes + 1, 'a'), auth()), 413,
                 message);
  // Far more is refused before it is read; the client may see the answer or a closed
  // connection, but never a 200.
  res = call("store.set", std::string(8 * options.maxBodyBytes, 'a'), auth());
  if (res) expectEnvelope(res, 413, message);

  // Without a declared length (chunked), the limit still holds.
  const std::string chunk(64 * 1024, 'b');
  std::size_t sent = 0;
  auto chunked = client().Post(
      "/ipc/store.set", auth(),
      [&](std::size_t, httplib::DataSink& sink) {
        if (sent >= 2 * options.maxBodyBytes) {
          sink.done();
          return true;
        }
        sent += chunk.size();
        return sink.write(chunk.data(), chunk.size());
      },
      "application/json");
  if (chunked) {  // the server may also just close the connection mid-upload
    EXPECT_EQ(chunked->status, 413);
  }
  // The server is still there.
  res = call("ping", "{}", auth());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(HttpHostTest, CompressedBodiesAreRefusedBeforeTheyAreInflated) {
  HttpHostOptions options;
  options.maxBodyBytes = std::size_t{1} << 20;
  start(options);
  // A few KB of gzip that would inflate past the limit: refused from its headers, for
  // every coding the library would otherwise inflate, whatever its letter case.
  const std::string bomb = gzip(std::string(std::size_t{4} << 20, ' '));
  ASSERT_LT(bomb.size(), std::size_t{64} << 10);
  for (const char* coding : {"gzip", "GZIP", "deflate", "br", "identity, gzip"}) {
    httplib::Headers headers = auth();
    headers.emplace("Content-Encoding", coding);
    expectEnvelope(client().Post("/ipc/store.set", headers, bomb, "application/json"), 415,
                   std::string(kCompressedBodyMessage));
  }
  // "identity" is no compression at all.
  httplib::Headers identity = auth();
  identity.emplace("Content-Encoding", "identity");
  auto res = client().Post("/ipc/ping", identity, "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(HttpHostTest, ServesTheEmbeddedPage) {
  start();
  auto plain = client();
  plain.set_decompress(false);

  // Stored gzip bytes go out as they are to a client that accepts gzip.
  auto res = plain.Get("/", {{"Accept-Encoding", "gzip, deflate"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(gunzip(res->body), kIndex);

  // Decompressed for one that does not (or refuses gzip with q=0).
  for (const char* accept : {"", "identity", "gzip;q=0"}) {
    httplib::Headers headers;
    if (*accept) headers.emplace("Accept-Encoding", accept);
    res = plain.Get("/assets/index-3f2a.js", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << accept;
    EXPECT_FALSE(res->has_header("Content-Encoding")) << accept;
    EXPECT_TRUE(res->body == kScript) << accept;
    EXPECT_EQ(res->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  }

  // Page routes get index.html; missing files get 404.
  for (const char* route : {"/ventas", "/cuenta/personal", "/clientes?cliente=abc"}) {
    res = plain.Get(route);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << route;
    EXPECT_EQ(res->body, kIndex) << route;
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
  }
  // Only exact table entries are files: an escape attempt is at most a page route.
  res = plain.Get("/..%2f..%2fetc%2fpasswd");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, kIndex);
  for (const char* missing : {"/assets/gone.js", "/favicon.ico", "/../../etc/hosts.txt"}) {
    res = plain.Get(missing);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << missing;
  }
  res = plain.Get("/favicon.svg");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");

  // Wrong methods.
  res = client().Get("/ipc/ping", auth());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 405);
  res = client().Post("/index.html", auth(), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 405);
}

TEST_F(HttpHostTest, ManyCallersAtOnceEachGetTheirOwnAnswer) {
  start();
  constexpr int kCallers = 24, kCallsEach = 40;
  std::atomic<int> good{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&, t] {
      auto c = client();
      for (int i = 0; i < kCallsEach; ++i) {
        const std::string body = R"({"args":[)" + std::to_string(t * 1000 + i) + "]}";
        auto res = c.Post("/ipc/echo", auth(), body, "application/json");
        if (res && res->status == 200 && Json::parse(res->body)["data"]["body"] == body) ++good;
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(good, kCallers * kCallsEach);
}

TEST_F(HttpHostTest, SurvivesBrokenClientsAndAFailingDispatcher) {
  HttpHostOptions options;
  options.workerThreads = 2;
  options.ioTimeout = std::chrono::seconds(1);
  options.keepAliveTimeout = std::chrono::seconds(1);
  start(options);

  auto rawConnect = [&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  // Silent clients occupy every worker; the read timeout frees them.
  std::vector<int> silent = {rawConnect(), rawConnect(), rawConnect()};
  // Half a request, then gone.
  int fd = rawConnect();
  const std::string half = "POST /ipc/ping HTTP/1.1\r\n" + host + "Authorization: Bearer test-token\r\nContent-Length: 100\r\n\r\n{\"ar";
  ASSERT_GT(::send(fd, half.data(), half.size(), MSG_NOSIGNAL), 0);
  ::close(fd);
  // A whole request whose answer nobody reads.
  fd = rawConnect();
  const std::string whole = "GET /assets/index-3f2a.js HTTP/1.1\r\n" + host + "\r\n";
  ASSERT_GT(::send(fd, whole.data(), whole.size(), MSG_NOSIGNAL), 0);
  ::close(fd);
  // Garbage instead of HTTP.
  fd = rawConnect();
  ASSERT_GT(::send(fd, "\x01\x02\x03\r\n\r\n", 7, MSG_NOSIGNAL), 0);
  ::close(fd);

  // A dispatcher that throws costs one 500, not the process.
  expectEnvelope(call("fail.throw", "{}", auth()), 500, kInternalErrorMessage);
  auto res = call("ping", "{}", auth());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  for (int s : silent) ::close(s);
}

// A raw connection to the host under test, for what a well-behaved client never sends.
int rawConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Everything the server sends until it closes (or 5 s of silence).
std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST_F(HttpHostTest, ARequestWithTwoHostOrOriginHeadersIsRefused) {
  start();
  const std::string own = "127.0.0.1:" + std::to_string(port_);
  struct Case {
    std::string headers;
    const char* status;
  } cases[] = {
      {"Host: " + own + "\r\n", "HTTP/1.1 200"},
      {"Host: " + own + "\r\nHost: evil.example\r\n", "HTTP/1.1 403"},
      {"Host: " + own + "\r\nHost: " + own + "\r\n", "HTTP/1.1 403"},
      {"Host: " + own + "\r\nOrigin: http://" + own + "\r\nOrigin: http://evil.example\r\n",
       "HTTP/1.1 403"},
  };
  for (const auto& c : cases) {
    const int fd = rawConnect(port_);
    const std::string request = "POST /ipc/ping HTTP/1.1\r\n" + c.headers +
                                "Authorization: Bearer test-token\r\nContent-Length: 2\r\n"
                                "Connection: close\r\n\r\n{}";
    ASSERT_GT(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), 0);
    const std::string answer = readAll(fd);
    ::close(fd);
    EXPECT_EQ(answer.substr(0, 12), c.status) << c.headers;
  }
  EXPECT_EQ(dispatcher_.calls(), 1);
}

// What the HTTP library answers by itself carries the same envelope as every refusal, on
// a real socket: the page (or a probe) never meets an empty error body.
TEST_F(HttpHostTest, WhatTheLibraryRefusesByItselfCarriesTheEnvelope) {
  start();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  struct Case {
    std::string request;
    int status;
    std::string_view message;
  };
  const Case cases[] = {
      {"TRACE / HTTP/1.1\r\n" + host + "\r\n", 405, kMethodNotAllowedMessage},
      {"GET /" + std::string(100 << 10, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414, kUriTooLongMessage},
      {"GARBAGE\r\n\r\n", 400, kBadRequestMessage},
      {"GET / HTTP/9.9\r\n" + host + "\r\n", 400, kBadRequestMessage},
  };
  using transport::testing::RawConnection;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 30));
    RawConnection raw(port_);
    ASSERT_TRUE(raw.connected());
    raw.send(c.request);
    const std::string answer = raw.readAnswer(std::chrono::seconds(5));
    EXPECT_EQ(RawConnection::statusLine(answer).substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
    EXPECT_EQ(Json::parse(RawConnection::body(answer), nullptr, false),
              Json::parse(transportErrorJson(c.status, c.message)))
        << answer;
  }
}

// Clients that send a header byte now and then (each read well inside the read timeout)
// used to keep every worker for as long as they liked; now a request has a time limit
// and the others are served meanwhile.
TEST_F(HttpHostTest, SlowClientsAreCutAtTheRequestTimeAndDoNotStopTheOthers) {
  HttpHostOptions options;
  options.workerThreads = 4;
  options.requestTimeout = std::chrono::seconds(2);
  start(options);
  std::atomic<bool> done{false};
  std::atomic<int> cut{0};
  std::vector<std::thread> slow;
  for (int i = 0; i < 8; ++i) {
    slow.emplace_back([&] {
      const int fd = rawConnect(port_);
      const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                  "\r\nX-Slow: " + std::string(200, 'a');
      for (char c : request) {
        if (done || ::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      if (!done) ++cut;  // the server closed the connection before the test ended
      ::close(fd);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto c = client();
  c.set_read_timeout(8, 0);
  int served = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    auto res = c.Post("/ipc/ping", auth(), "{}", "application/json");
    if (res && res->status == 200) ++served;
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(served, 5);
  EXPECT_LT(took, std::chrono::seconds(6));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  done = true;
  for (auto& t : slow) t.join();
  EXPECT_EQ(cut, 8);  // every slow client was cut off at its time limit
}

// Idle keep-alive connections used to hold their worker for the keep-alive time; a new
// caller waits only until a worker hands its idle connection back.
TEST_F(HttpHostTest, IdleKeepAliveConnectionsGiveTheirWorkersBack) {
  HttpHostOptions options;
  options.workerThreads = 4;
  options.keepAliveTimeout = std::chrono::seconds(8);
  start(options);
  std::vector<std::unique_ptr<httplib::Client>> idle;
  for (int i = 0; i < 4; ++i) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_keep_alive(true);
    auto res = c->Post("/ipc/ping", auth(), "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    idle.push_back(std::move(c));
  }
  const auto start = std::chrono::steady_clock::now();
  auto res = client().Post("/ipc/ping", auth(), "{}", "application/json");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_LT(took, std::chrono::seconds(2));
  // The clients whose connection was handed back simply reconnect.
  for (auto& c : idle) {
    res = c->Post("/ipc/ping", auth(), "{}", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
}

TEST_F(HttpHostTest, APortInUseIsAClearError) {
  start();
  testing::EchoDispatcher other;
  HttpHostOptions options;
  options.token = "t";
  options.port = port_;
  HttpHost second(other, assets_, options);
  EXPECT_THROW(second.bind(), std::runtime_error);
}

}  // namespace
}  // namespace zelmora::server
