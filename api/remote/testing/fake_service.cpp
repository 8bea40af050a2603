// Lifecycle: constructed → bound to 127.0.0.1:0 and listening on its own thread →
// destroyed: hanging routes are released, the server stops, the thread is joined.
#include "api/remote/testing/fake_service.h"

#include <httplib.h>
#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace zelmora::api::remote::testing {
namespace {
// Winsock (through httplib.h, which also starts it) or POSIX sockets. Winsock's socket
// handles are small numbers in practice, so they fit the int the header keeps.
#ifdef _WIN32
using socklen_t = int;
constexpr int kNoSignal = 0;
constexpr int kShutBoth = SD_BOTH;
void closeSocket(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }
#else
// On POSIX, writing to a connection the client has already closed raises SIGPIPE, which would end
// the whole test process; this flag turns it into an error return. Winsock has no such signal,
// hence 0 there.
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutBoth = SHUT_RDWR;
void closeSocket(int fd) { ::close(fd); }
#endif
}  // namespace

FakeService::FakeService() : server_(std::make_unique<httplib::Server>()) {
  for (const char* method : {"GET", "POST", "PATCH", "DELETE"}) {
    // The method name is copied into the lambda because the handler outlives this loop. The ".*"
    // patterns below match every path, so choosing the reply is left entirely to `handle`.
    auto handler = [this, m = std::string(method)](const httplib::Request& req,
                                                   httplib::Response& res) {
      handle(m, &req, &res);
    };
    std::string m(method);
    if (m == "GET") server_->Get(".*", handler);
    if (m == "POST") server_->Post(".*", handler);
    if (m == "PATCH") server_->Patch(".*", handler);
    if (m == "DELETE") server_->Delete(".*", handler);
  }
  // Binding happens before the thread starts, so `port_` is already final when the constructor
  // returns and `url` can read it without the lock.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake service: no port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Requests queue on the bound socket anyway; this wait is for `stop`, which does
  // nothing to a server that has not started its loop yet.
  while (!server_->is_running()) std::this_thread::yield();
}

// The order matters: a hanging handler occupies a server thread, and the listening loop waits for
// its handlers when it ends. Setting the flag and waking them first lets the join finish;
// otherwise it would block forever.
FakeService::~FakeService() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeService::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeService::answer(const std::string& method, const std::string& target, int status,
                         const std::string& body, const std::string& contentType) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Assigning to the same key replaces the earlier reply, so a test can change a route midway,
  // even from hanging to answering for later requests.
  replies_[method + " " + target] = Reply{status, body, contentType, false};
}

void FakeService::hang(const std::string& method, const std::string& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[method + " " + target] = Reply{200, "", "", true};
}

void FakeService::handle(const std::string& method, const void* request, void* response) {
  // The pointers are untyped so that the header needs no httplib types; the casts must match what
  // the constructor's lambda passes.
  const auto& req = *static_cast<const httplib::Request*>(request);
  auto& res = *static_cast<httplib::Response*>(response);
  RecordedRequest recorded;
  recorded.method = method;
  recorded.target = req.target;
  // If a header name is repeated, the last value wins.
  for (const auto& [name, value] : req.headers) recorded.headers[name] = value;
  recorded.body = req.body;

  std::unique_lock<std::mutex> lock(mutex_);
  // Recording comes before the lookup, so requests that end in 404 or hang are counted too.
  requests_.push_back(recorded);
  // For "/audit?limit=5" the keys tried are "GET /audit?limit=5" and then "GET /audit". Without a
  // "?", find gives npos and substr keeps the whole target.
  std::string path = req.target.substr(0, req.target.find('?'));
  auto it = replies_.find(method + " " + req.target);
  if (it == replies_.end()) it = replies_.find(method + " " + path);
  if (it == replies_.end()) {
    res.status = 404;
    res.set_content(R"({"error":"No encontrado"})", "application/json");
    return;
  }
  Reply reply = it->second;
  if (reply.hang) {
    // Waiting gives up the mutex, so other requests and the test's own calls go on while this
    // route hangs. The predicate also covers a request that arrives after stopping has begun,
    // which returns at once.
    released_.wait(lock, [this] { return stopping_; });
    return;
  }
  res.status = reply.status;
  if (!reply.body.empty()) res.set_content(reply.body, reply.contentType.c_str());
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

RecordedRequest FakeService::last() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Calling back() on an empty vector is undefined, so with nothing recorded the caller gets a
  // blank request.
  return requests_.empty() ? RecordedRequest{} : requests_.back();
}

std::size_t FakeService::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}

void FakeService::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the record is emptied; the configured replies stay in force.
  requests_.clear();
}

namespace {

// Binding to port 0 lets the system choose a free port, which getsockname then reads back in
// network byte order. The caller owns the returned descriptor; on failure it is closed here before
// the throw.
int listenOnLoopback(int& port) {
  int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 8) != 0) {
    closeSocket(fd);
    throw std::runtime_error("bind");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

RawService::RawService(std::string reply) : reply_(std::move(reply)) {
  // The listener must exist before the thread starts, since the loop reads `listenFd_` straight
  // away.
  listenFd_ = listenOnLoopback(port_);
  thread_ = std::thread([this] {
    for (;;) {
      int client = static_cast<int>(::accept(listenFd_, nullptr, nullptr));
      if (client < 0) return;  // the listener was shut down
      // One read is made and its content ignored, so the reply is the same whatever was asked.
      // Connections are served one after another.
      char buffer[4096];
      (void)::recv(client, buffer, sizeof buffer, 0);
      (void)::send(client, reply_.data(), static_cast<int>(reply_.size()), kNoSignal);
      ::shutdown(client, kShutBoth);
      closeSocket(client);
    }
  });
}

RawService::~RawService() {
  ::shutdown(listenFd_, kShutBoth);
  closeSocket(listenFd_);
  // The loop ends only when accept returns a negative value, so the listener has to be shut down
  // before this join.
  if (thread_.joinable()) thread_.join();
}

std::string RawService::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string closedPortUrl() {
  int port = 0;
  int fd = listenOnLoopback(port);
  closeSocket(fd);
  return "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace zelmora::api::remote::testing
