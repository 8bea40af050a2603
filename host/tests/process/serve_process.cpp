/*
 * Runs the real program as a child process and talks to it over loopback HTTP. start() launches it
 * and keeps the pid, the pipe and the port read from its first output line, on which the other
 * methods depend. stop() and kill() end the child and wait for it, so start() can run again on the
 * same data directory.
 */
#include "host/tests/process/serve_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

namespace zelmora::host::testing {

std::string zelmoraBinary() { return ZELMORA_BINARY; }

// Gives "" for a success and also for a null answer, so a caller that must notice a lost
// connection checks for null first.
std::string errorMessage(const Json& answer) {
  if (!answer.is_object() || !answer.contains("error")) return "";
  return answer["error"].value("message", std::string("?"));
}

ServeProcess::ServeProcess(std::filesystem::path dataDir, std::filesystem::path logFile)
    : dataDir_(std::move(dataDir)), logFile_(std::move(logFile)) {}

ServeProcess::~ServeProcess() { stop(); }

bool ServeProcess::start() {
  int out[2];
  if (::pipe(out) != 0) return false;
  const std::string bin = zelmoraBinary();
  const std::string dir = dataDir_.string();
  const std::string log = logFile_.string();
  const pid_t pid = ::fork();
  // Between fork and exec the child makes only system calls on strings built beforehand: a lock
  // held by another thread at the fork would stay locked here.
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    // Appending keeps the output of earlier runs when the process is restarted.
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    ::close(out[0]);
    ::execl(bin.c_str(), bin.c_str(), "serve", "--port", "0", "--data-dir", dir.c_str(), "--token",
            kToken, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  pid_ = pid;
  stdoutFd_ = out[0];
  std::string line;
  pollfd p{stdoutFd_, POLLIN, 0};
  // One read may bring only part of the line. The 30 s limit holds for each wait, and a child that
  // exits early ends the loop through end of file.
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0) {
    char buf[256];
    const ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  std::smatch m;
  static const std::regex address(R"(^Zelmora: http://127\.0\.0\.1:(\d+)/\?token=)");
  if (!std::regex_search(line, m, address)) {
    kill();
    return false;
  }
  port_ = std::stoi(m[1].str());
  return true;
}

void ServeProcess::stop() {
  // Without this guard, a pid of -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
  stdoutFd_ = -1;
}

// SIGKILL cannot be caught, so the child gets no chance to finish a write. Waiting for it ensures
// it is gone before its files are examined.
void ServeProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
  stdoutFd_ = -1;
}

long ServeProcess::rssKiB() const {
  if (pid_ <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
  }
  return 0;
}

Json ServeProcess::call(const std::string& name, const Json& args, const Json& ctx) const {
  // One client per thread and port: keep-alive like the page, no shared state.
  thread_local std::unique_ptr<httplib::Client> client;
  thread_local int clientPort = 0;
  // Calls made on the current connection: at 0 a failure is not retried.
  thread_local int uses = 0;
  auto connect = [&] {
    client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);  // headers and body in two writes: no Nagle delay
    client->set_connection_timeout(5, 0);
    client->set_read_timeout(60, 0);
    clientPort = port_;
    uses = 0;
  };
  // With port 0 a restart usually brings a new port, and one thread may also call two processes in
  // turn.
  if (!client || clientPort != port_) connect();
  Json body = Json::object();
  body["args"] = args;
  body["ctx"] = ctx;
  const httplib::Headers headers = {{"Authorization", std::string("Bearer ") + kToken}};
  const std::string path = "/ipc/" + name;
  auto res = client->Post(path.c_str(), headers, body.dump(), "application/json");
  if (!res && uses > 0) {
    // As browsers do: a request that fails on a reused keep-alive connection before any
    // answer arrived goes once more on a new connection (the server may have closed the
    // idle connection at that very moment to hand its worker to someone else).
    connect();
    res = client->Post(path.c_str(), headers, body.dump(), "application/json");
  }
  ++uses;
  if (!res) {
    client.reset();  // the next call reconnects (the process may have been restarted)
    return Json();
  }
  // Parses without throwing: a body that is not JSON becomes null, just like no answer.
  Json answer = Json::parse(res->body, nullptr, false);
  return answer.is_discarded() ? Json() : answer;
}

// A failed check is recorded but does not end the test, so the caller may go on with a null value.
Json ServeProcess::data(const std::string& name, const Json& args, const Json& ctx) const {
  const Json answer = call(name, args, ctx);
  EXPECT_TRUE(answer.is_object() && answer.contains("data"))
      << name << " " << args.dump() << " -> " << answer.dump();
  return answer.is_object() ? answer.value("data", Json()) : Json();
}

}  // namespace zelmora::host::testing
