// The seams of a real `zelmora serve`, from outside: only named operations are reachable
// (no SQL), the token, Host and Origin checks, no file outside the embedded page, PINs
// stored hashed and their lockout holding across a restart, elevation tokens that no
// restart or forgery brings back, and secrets (PINs, tokens) never in the log or in an
// answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/process/serve_process.h"
#include "storage/database.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::host::testing {
namespace {

// The raw answer to a raw request (status line and all), for what clients never send.
std::string rawExchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "";
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SeamSecurity, OnlyNamedOperationsWithTheTokenFromThisHostAndNoFilesOutsideThePage) {
  storage::testing::TempDir dir;
  ServeProcess serve(dir.path() / "data", dir.path() / "serve.log");
  ASSERT_TRUE(serve.start());
  const std::string own = "127.0.0.1:" + std::to_string(serve.port());
  auto post = [&](const std::string& path, const std::string& headers) {
    return rawExchange(serve.port(),
                       "POST " + path + " HTTP/1.1\r\n" + headers +
                           "Content-Length: 11\r\nConnection: close\r\n\r\n{\"args\":[]}");
  };
  const std::string auth = std::string("Authorization: Bearer ") + kToken + "\r\n";
  const std::string host = "Host: " + own + "\r\n";
  // No way to SQL: the database commands of other hosts are no operation here.
  for (const char* name : {"plugin:sql|execute", "plugin:sql|select", "sql.execute", "db.exec",
                           "execute", "select", "plugin%3Asql%7Cload"}) {
    const std::string answer = post(std::string("/ipc/") + name, host + auth);
    EXPECT_NE(answer.find("Operaci\xc3\xb3n desconocida"), std::string::npos) << name << "\n"
                                                                              << answer;
  }
  struct Case {
    std::string headers;
    const char* status;
  } cases[] = {
      {host + auth, "HTTP/1.1 200"},
      {host, "HTTP/1.1 401"},
      {host + "Authorization: Bearer otro-token\r\n", "HTTP/1.1 401"},
      {"Host: evil.example\r\n" + auth, "HTTP/1.1 403"},
      {host + "Host: evil.example\r\n" + auth, "HTTP/1.1 403"},
      {host + auth + "Origin: http://evil.example\r\n", "HTTP/1.1 403"},
      {host + auth + "Origin: null\r\n", "HTTP/1.1 403"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(post("/ipc/backend.state", c.headers).substr(0, 12), c.status) << c.headers;
  }
  for (const char* path : {"/../../../../etc/passwd", "/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
                           "/..%2f..%2f..%2fetc%2fpasswd", "/assets/../../optica.db",
                           "//etc/passwd", "/optica.db", "/client.db"}) {
    const std::string answer =
        rawExchange(serve.port(), std::string("GET ") + path + " HTTP/1.1\r\n" + host +
                                      "Connection: close\r\n\r\n");
    EXPECT_EQ(answer.find("root:"), std::string::npos) << path;
    EXPECT_EQ(answer.find("SQLite format"), std::string::npos) << path;
  }
  serve.stop();
}

TEST(SeamSecurity, PinsAreHashedLockoutsSurviveRestartsAndSecretsStayOutOfLogsAndAnswers) {
  storage::testing::TempDir dir;
  const auto data = dir.path() / "data";
  const auto log = dir.path() / "serve.log";
  ServeProcess serve(data, log);
  ASSERT_TRUE(serve.start());
  std::vector<std::string> messages;
  auto call = [&](const std::string& name, const Json& args, const Json& ctx = Json::object()) {
    const Json answer = serve.call(name, args, ctx);
    messages.push_back(errorMessage(answer));
    return answer;
  };
  serve.data("boot.decide");
  serve.data("completeSetup",
             Json::array({Json{{"opticaNombre", "Óptica"}, {"sucursalNombre", "Central"}}}));
  serve.data("setOwnPin", Json::array({"1357"}));
  const Json grant = serve.data("elevate", Json::array({"local-dueno", "1357"}));
  const std::string token = grant.value("token", "");
  ASSERT_FALSE(token.empty());
  const Json elevated = {{"elevationToken", token}};
  serve.data("setRequirePin", Json::array({true}), elevated);
  const Json vera = serve.data(
      "createStaff",
      Json::array(
          {Json{{"nombre", "Vera"}, {"apellido", "Soto"}, {"role", "vendedor"}, {"pin", "2468"}}}),
      elevated);
  const std::string veraId = vera.value("id", "");

  // A restart: the switch is in force from the first call, the old token is gone.
  serve.stop();
  ASSERT_TRUE(serve.start());
  EXPECT_EQ(errorMessage(call("createCliente", Json::array({"Ana", "Rojas"}))),
            "Confirma quién registra");
  EXPECT_EQ(errorMessage(call("setOpticaNombre", Json::array({"Otra"}), elevated)),
            "Requiere PIN de dueño");
  EXPECT_EQ(
      errorMessage(call("setRequirePin", Json::array({false}),
                        {{"elevationToken", "local-elev-00000000-0000-4000-8000-000000000000"}})),
      "Requiere PIN de dueño");
  // Five wrong PINs lock Vera; the lock holds across a restart, even for the right PIN.
  const Json wrong = {{"actorId", veraId}, {"actorPin", "0000"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(errorMessage(call("createCliente", Json::array({"Ana", "Rojas"}), wrong)),
              "PIN incorrecto");
  }
  EXPECT_EQ(errorMessage(call("createCliente", Json::array({"Ana", "Rojas"}), wrong)),
            "PIN bloqueado. Espera unos minutos");
  serve.stop();
  ASSERT_TRUE(serve.start());
  EXPECT_EQ(errorMessage(call("createCliente", Json::array({"Ana", "Rojas"}),
                              {{"actorId", veraId}, {"actorPin", "2468"}})),
            "PIN bloqueado. Espera unos minutos");
  serve.stop();

  // Stored hashed, salted: never the PIN itself.
  auto db = storage::Database::openFileReadOnly(data / "optica.db");
  for (const Json& row : db->select("SELECT pin_hash FROM staff WHERE pin_hash <> ''")) {
    const std::string hash = row["pin_hash"].get<std::string>();
    EXPECT_EQ(hash.size(), 69u);
    EXPECT_EQ(hash.find("1357"), std::string::npos);
    EXPECT_EQ(hash.find("2468"), std::string::npos);
  }
  EXPECT_EQ(db->select("SELECT 1 FROM staff WHERE locked_until IS NOT NULL").size(), 1u);
  // No secret in the log or in any answer.
  const std::string logText = slurp(log);
  for (const std::string& secret :
       {std::string("1357"), std::string("2468"), std::string(kToken), token}) {
    EXPECT_EQ(logText.find(secret), std::string::npos) << "the log holds a secret";
    for (const std::string& m : messages) EXPECT_EQ(m.find(secret), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace zelmora::host::testing
