// A raw connection to a server under test on 127.0.0.1, for requests no HTTP client
// would send (a malformed request line, a path of 100 KB, one header line at a time),
// and for reading exactly what comes back. POSIX only, like the servers' socket tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace zelmora::transport::testing {

class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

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
    const auto end = std::chrono::steady_clock::now() + limit;
    while (readSome(got, end)) {
    }
    if (closed) *closed = closed_;
    return got;
  }

  // One answer: its head and as many body bytes as its Content-Length names (the
  // connection may stay open), or what came before `limit` passed.
  std::string readAnswer(std::chrono::milliseconds limit) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto head = got.find("\r\n\r\n");
      if (head != std::string::npos) {
        const std::size_t length = contentLength(got.substr(0, head));
        if (got.size() >= head + 4 + length) return got.substr(0, head + 4 + length);
      }
      if (!readSome(got, end)) return got;
    }
  }

  // The status line, the value of one header (case as written by the servers) and the
  // body of an answer read above.
  static std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
  static std::string header(const std::string& answer, const std::string& name) {
    const auto head = answer.substr(0, answer.find("\r\n\r\n"));
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const auto from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
  }
  static std::string body(const std::string& answer) {
    const auto head = answer.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : answer.substr(head + 4);
  }

 private:
  static std::size_t contentLength(const std::string& head) {
    const std::string value = header(head + "\r\n\r\n", "Content-Length");
    return value.empty() ? 0 : static_cast<std::size_t>(std::strtoull(value.c_str(), nullptr, 10));
  }

  // Appends what arrives before `end`; false once nothing more will (closed or late).
  bool readSome(std::string& got, std::chrono::steady_clock::time_point end) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    got.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

}  // namespace zelmora::transport::testing
