// Round trip of one trivial operation through `zelmora serve`, against fetching a small
// static file from the same server in the same run (goal: ratio <= 1.5).
//
//   zelmora_transport_bench <path to zelmora> [calls=10000] [operation=store.get]
//
// Starts `zelmora serve` on a free port with a fresh data folder, reads its address line,
// then makes `calls` sequential POST /ipc/<operation> and `calls` GET /favicon.svg over
// one kept-alive connection (as a browser tab does), timing each request. Prints median
// and p99 of both and their ratio, then stops the server it started.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <httplib.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
  double median, p99;
};

Stats summarize(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, static_cast<std::size_t>(us.size() * 0.99))]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "uso: zelmora_transport_bench <zelmora> [llamadas] [operación]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const int calls = argc > 2 ? std::atoi(argv[2]) : 10000;
  const std::string operation = argc > 3 ? argv[3] : "store.get";
  const std::string body = R"({"args":["optica_theme"]})";
  const std::string token = "bench-token";

  char dataTemplate[] = "/tmp/zelmora-bench-XXXXXX";
  const std::string dataDir = mkdtemp(dataTemplate);

  int out[2];
  if (pipe(out) != 0) return 1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(binary.c_str(), binary.c_str(), "serve", "--port", "0", "--token", token.c_str(),
          "--data-dir", dataDir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  const auto colon = line.rfind(':');
  const int port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  if (port <= 0) {
    std::cerr << "no address line from zelmora serve: '" << line << "'\n";
    kill(child, SIGTERM);
    return 1;
  }

  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  // As browsers do: without it the body of a POST waits for the ACK of its headers.
  client.set_tcp_nodelay(true);
  // Browser-like requests: both ask for gzip (the static file then goes out as stored).
  const httplib::Headers auth = {{"Authorization", "Bearer " + token},
                                 {"Accept-Encoding", "gzip, deflate"}};
  const httplib::Headers plain = {{"Accept-Encoding", "gzip, deflate"}};
  std::vector<double> callUs, fileUs;
  callUs.reserve(calls);
  fileUs.reserve(calls);
  bool ok = true;
  // Warm-up: first connection, first database read.
  for (int i = 0; i < 50; ++i) {
    client.Post(("/ipc/" + operation).c_str(), auth, body, "application/json");
    client.Get("/favicon.svg", plain);
  }
  for (int i = 0; i < calls && ok; ++i) {
    const auto t0 = Clock::now();
    auto res = client.Post(("/ipc/" + operation).c_str(), auth, body, "application/json");
    callUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ok = res && res->status == 200;
  }
  for (int i = 0; i < calls && ok; ++i) {
    const auto t0 = Clock::now();
    auto res = client.Get("/favicon.svg", plain);
    fileUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    ok = res && res->status == 200;
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  std::filesystem::remove_all(dataDir);
  if (!ok) {
    std::cerr << "a request failed\n";
    return 1;
  }
  const Stats call = summarize(callUs), file = summarize(fileUs);
  std::printf("bench-serve call  %s: median %.1f us, p99 %.1f us (%d samples)\n", operation.c_str(),
              call.median, call.p99, calls);
  std::printf("bench-serve file  /favicon.svg: median %.1f us, p99 %.1f us (%d samples)\n",
              file.median, file.p99, calls);
  std::printf("bench-serve ratio call/file: median %.2f, p99 %.2f\n", call.median / file.median,
              call.p99 / file.p99);
  return 0;
}
