// One connection, as a worker serves it:
//   waiting   for the first byte of a request: at most keepAliveTimeout (the first
//             request of a connection has already started its clock at accept), and
//             no longer once others queue for a worker;
//   reading   one request: until its deadline (requestTimeout), each read ioTimeout;
//   answering the library writes the answer (write timeout per write);
//   then back to waiting, until maxRequestsPerConnection, a "Connection: close",
//   an error, or the server stopping; finally the socket is shut down and closed.
#include "transport/bounded_server.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zelmora::transport {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32
// Winsock (through httplib.h): WSAPoll for poll, int lengths, no EINTR, no SIGPIPE.
int pollSockets(pollfd* p, unsigned long n, int timeoutMs) { return ::WSAPoll(p, n, timeoutMs); }
bool interrupted() { return false; }
constexpr int kSendFlags = 0;
void closeSocket(socket_t sock) {
  ::shutdown(sock, SD_BOTH);
  ::closesocket(sock);
}
#else
int pollSockets(pollfd* p, nfds_t n, int timeoutMs) { return ::poll(p, n, timeoutMs); }
bool interrupted() { return errno == EINTR; }
constexpr int kSendFlags = MSG_NOSIGNAL;
void closeSocket(socket_t sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}
#endif

// How often an idle connection looks at the queue of waiting connections.
constexpr std::chrono::milliseconds kIdleSlice{50};

// Waits until `sock` is ready for `events` or `timeout` ran out. True when ready.
bool waitFor(socket_t sock, short events, std::chrono::milliseconds timeout) {
  pollfd p{sock, events, 0};
  const auto end = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    const int rc = pollSockets(&p, 1, static_cast<int>(std::max<long long>(0, left.count())));
    if (rc > 0) return true;
    if (rc == 0) return false;
    if (!interrupted()) return false;
  }
}

void describe(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                      : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0 || addr.ss_family != AF_INET) return;
  const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
  char text[INET_ADDRSTRLEN] = {0};
  if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) ip = text;
  port = ntohs(in->sin_port);
}

// A connection's byte stream whose reads stop at the current request's deadline.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(socket_t sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

  void startRequest(Clock::time_point deadline) { deadline_ = deadline; }
  // A read ran out of time or met the end of the stream: whatever the library answered
  // (a 400 for half a request), the connection carries nothing more.
  bool failed() const { return failed_; }
  bool hasBuffered() const { return begin_ < end_; }

  bool is_readable() const override { return hasBuffered() || waitFor(sock_, POLLIN, readWait()); }
  bool is_writable() const override { return waitFor(sock_, POLLOUT, limits_.ioTimeout); }

  ssize_t read(char* ptr, size_t size) override {
    if (!hasBuffered()) {
      if (!waitFor(sock_, POLLIN, readWait())) {
        failed_ = true;
        return -1;
      }
      ssize_t n;
      do {
        n = ::recv(sock_, buffer_, sizeof buffer_, 0);
      } while (n < 0 && interrupted());
      if (n <= 0) {
        failed_ = true;
        return n;
      }
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(sock_, ptr, static_cast<int>(size), kSendFlags);
    } while (n < 0 && interrupted());
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    describe(sock_, true, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    describe(sock_, false, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // The shorter of the per-read timeout and what is left of the request's time.
  std::chrono::milliseconds readWait() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) return std::chrono::milliseconds(0);
    return std::min(left, limits_.ioTimeout);
  }

  const socket_t sock_;
  const ConnectionLimits& limits_;
  Clock::time_point deadline_{};
  char buffer_[4096];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
};

}  // namespace

// Set while a worker writes an answer that says "Connection: close" (a refusal whose
// body was left unread): the library would keep the connection and read the rest of
// that body as the next request. A worker serves one connection at a time.
thread_local bool answerClosesConnection = false;

BoundedServer::BoundedServer(ConnectionLimits limits, std::size_t maxThreads) : limits_(limits) {
  new_task_queue = [this, maxThreads] {
    pool_ = new ConnectionPool(maxThreads);
    return pool_;
  };
  set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.get_header_value("Connection") == "close") answerClosesConnection = true;
  });
}

bool BoundedServer::listen_after_bind() {
  // Listening again on a listening socket only sets its queue's length (Linux). The
  // Windows build, where that call changes nothing, compiles the library with this
  // length instead (cmake/dependencies.cmake).
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
  return httplib::Server::listen_after_bind();
}

bool BoundedServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, limits_);
  bool ok = true;
  auto deadline =
      Clock::now() + limits_.requestTimeout;  // the first request's clock runs from accept
  for (std::size_t served = 0; served < limits_.maxRequestsPerConnection; ++served) {
    if (svr_sock_ == INVALID_SOCKET) break;  // stopping
    if (served > 0) {
      // Idle between requests: wait in short slices so that a queue of other
      // connections, or the server stopping, ends the wait early.
      const auto idleEnd = Clock::now() + limits_.keepAliveTimeout;
      bool arrived = stream.hasBuffered();
      while (!arrived && Clock::now() < idleEnd) {
        if (svr_sock_ == INVALID_SOCKET) break;
        if (pool_ != nullptr && pool_->waiting() > 0) break;
        arrived = waitFor(sock, POLLIN, kIdleSlice);
      }
      if (!arrived) break;
      deadline = Clock::now() + limits_.requestTimeout;
    }
    stream.startRequest(deadline);
    const bool last = served + 1 == limits_.maxRequestsPerConnection;
    bool closed = false;
    answerClosesConnection = false;
    ok = process_request(stream, last, closed, nullptr);
    // A request cut at its deadline was answered 400 by the library; its client gets
    // no second chance on this connection.
    if (!ok || closed || answerClosesConnection || stream.failed() || Clock::now() >= deadline) break;
  }
  closeSocket(sock);
  return ok;
}

}  // namespace zelmora::transport
