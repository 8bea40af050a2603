// Where the round trip of a trivial operation through `zelmora serve` goes, piece by
// piece, in one process and one run (the whole trip is timed by transport_bench.cpp
// against the real program; this one takes it apart):
//
//   file     GET /favicon.svg from the HTTP server (the yardstick of the goal)
//   post     POST /ipc/store.get answered on the HTTP thread by a dispatcher that returns
//            a fixed answer: the HTTP cost of a call (request line, headers, body, guard)
//   call     POST /ipc/store.get answered by the real dispatcher (database worker)
//   hop      dispatcher.handle from a thread of its own: the hand-over to the database
//            worker and back, plus the read
//   inline   the same operation answered on the database worker itself: the read and the
//            JSON, without any hand-over
//
// call - post is what the dispatcher adds to HTTP; hop - inline is the hand-over alone.
//   zelmora_transport_breakdown [calls=20000]
// Rows for the summary table of `make bench` go to ZELMORA_BENCH_TABLE (bench_table.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <unistd.h>

#include "api/backend_factory.h"
#include "bench/bench_table.h"
#include "server/http_host.h"
#include "transport/asset_table.h"
#include "transport/gzip.h"
#include "transport/mime_types.h"

namespace zb = zelmora::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kToken = "bench-token-0123456789";
const std::string kBody = R"({"args":["optica_theme"]})";
// The page's own icon (266 bytes): the small static file of the goal.
const std::string kFavicon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\"><rect width=\"32\" height=\"32\" "
    "rx=\"7\" fill=\"#1e293b\"/><g fill=\"none\" stroke=\"#fff\" stroke-width=\"2.2\"><circle cx=\"10\" "
    "cy=\"18\" r=\"5\"/><circle cx=\"22\" cy=\"18\" r=\"5\"/><path d=\"M15 17.5c.7-1 1.3-1 2 0\"/></g></svg>";

struct Stats {
  double median = 0, p90 = 0;
};

Stats timeIt(int n, const std::function<void()>& f) {
  for (int i = 0; i < std::min(n / 10, 500); ++i) f();  // warm-up
  std::vector<double> us;
  us.reserve(n);
  for (int i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    f();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 9 / 10]};
}

// Answers every call at once on the caller's thread: HTTP without the dispatcher.
class FixedDispatcher : public zelmora::api::Dispatcher {
 public:
  std::string handle(std::string_view, std::string_view) override { return R"({"data":"liso"})"; }
  void handleAsync(std::string, std::string, std::function<void(std::string)> done) override {
    done(R"({"data":"liso"})");
  }
};

// One HTTP server on a free port over `dispatcher`, served from a thread of its own.
struct Served {
  zelmora::server::HttpHost host;
  std::thread thread;
  int port;
  Served(zelmora::api::Dispatcher& d, const zelmora::transport::AssetTable& assets)
      : host(d, assets, [] {
          zelmora::server::HttpHostOptions o;
          o.token = kToken;
          return o;
        }()),
        port(host.bind()) {
    thread = std::thread([this] { host.run(); });
  }
  ~Served() {
    host.stop();
    thread.join();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zelmora-breakdown-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  const std::string gz = zelmora::transport::gzip(kFavicon);
  const zelmora::transport::EmbeddedFile files[] = {
      {"/favicon.svg", "image/svg+xml", reinterpret_cast<const unsigned char*>(gz.data()), gz.size(),
       kFavicon.size()}};
  const zelmora::transport::AssetTable assets(files, 1);

  auto real = zelmora::api::makeDispatcher({dir, ""});
  FixedDispatcher fixed;
  Served realServer(*real, assets), fixedServer(fixed, assets);

  const httplib::Headers auth = {{"Authorization", std::string("Bearer ") + kToken},
                                 {"Accept-Encoding", "gzip, deflate"}};
  const httplib::Headers plain = {{"Accept-Encoding", "gzip, deflate"}};
  auto client = [](int port) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    return c;
  };
  auto realClient = client(realServer.port), fixedClient = client(fixedServer.port);
  bool ok = true;
  auto expect = [&ok](const httplib::Result& r) { ok = ok && r && r->status == 200; };

  const Stats file = timeIt(n, [&] { expect(realClient->Get("/favicon.svg", plain)); });
  const Stats post = timeIt(n, [&] {
    expect(fixedClient->Post("/ipc/store.get", auth, kBody, "application/json"));
  });
  const Stats call = timeIt(n, [&] {
    expect(realClient->Post("/ipc/store.get", auth, kBody, "application/json"));
  });
  const Stats hop = timeIt(n, [&] { real->handle("store.get", kBody); });
  // Inline: one job on the worker runs every call (handle answers inline there).
  std::promise<Stats> inlineDone;
  real->handleAsync("store.get", kBody, [&](std::string) {
    inlineDone.set_value(timeIt(n, [&] { real->handle("store.get", kBody); }));
  });
  const Stats inl = inlineDone.get_future().get();
  realClient.reset();
  fixedClient.reset();

  std::printf("transport breakdown (%d calls each), median / p90 in us\n", n);
  std::printf("  file    GET /favicon.svg                      %7.1f / %7.1f\n", file.median, file.p90);
  std::printf("  post    POST store.get, fixed answer on HTTP   %7.1f / %7.1f\n", post.median, post.p90);
  std::printf("  call    POST store.get, real dispatcher        %7.1f / %7.1f\n", call.median, call.p90);
  std::printf("  hop     dispatcher.handle from another thread  %7.1f / %7.1f\n", hop.median, hop.p90);
  std::printf("  inline  the same on the database worker        %7.1f / %7.1f\n", inl.median, inl.p90);
  std::printf("  => HTTP call over file: %.1f us; dispatcher over fixed answer: %.1f us; hand-over: %.1f us;"
              " read + JSON: %.1f us\n",
              post.median - file.median, call.median - post.median, hop.median - inl.median, inl.median);
  std::printf("  ratio call/file %.2f; fixed-answer post/file %.2f\n", call.median / file.median,
              post.median / file.median);
  zb::tableRow("zelmora serve en proceso: operación trivial / archivo estático (mediana)", "<= 1.5",
               zb::fixed(call.median / file.median, 2), call.median / file.median <= 1.5);
  real.reset();
  std::filesystem::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "a request failed\n");
    return 1;
  }
  return 0;
}
