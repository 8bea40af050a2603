// Real `zelmora serve` processes on a real shop file:
//   - killed with SIGKILL in the middle of counter writes, again and again, and restarted:
//     the file stays sound and every acknowledged write is there;
//   - two processes on one file writing at once: no write lost, no lock error shown;
//   - many clients on loopback: throughput and latency, while slow clients and
//     oversized bodies try to get in the way.
// Run lengths come from the environment so that `make test` runs a short slice and the
// long targets the full campaign: ZELMORA_KILLS (default 4), ZELMORA_TWO_PROCESS_SECONDS
// (default 5), ZELMORA_LOAD_SECONDS (default 4). Figures are printed for the record.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include "host/tests/process/serve_process.h"
#include "host/tests/process/shop_workload.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::host::testing {
namespace {

using Clock = std::chrono::steady_clock;

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

constexpr const char* kLockError = "No se pudo completar la operación en la base de datos";

TEST(CrashConsistency, KilledMidWriteTheShopStaysSoundAndKeepsEveryAcknowledgedWrite) {
  const int kills = envInt("ZELMORA_KILLS", 4);
  storage::testing::TempDir dir;
  const auto data = dir.path() / "data";
  ServeProcess serve(data, dir.path() / "serve.log");
  ASSERT_TRUE(serve.start());
  const ShopIds ids = seedShop(serve);
  Acknowledged acked;
  std::mt19937 rng(20260310);
  std::size_t writes = 0, hotJournals = 0;
  for (int k = 0; k < kills; ++k) {
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> done{0};
    std::vector<std::thread> counters;
    for (int c = 0; c < 3; ++c) {
      counters.emplace_back([&, c] {
        Counter counter(serve, ids, acked, static_cast<unsigned>(k * 10 + c));
        while (!stop) {
          const WriteOutcome o = counter.writeOnce();
          if (o.transportFailed) break;  // killed
          if (o.acknowledged) ++done;
        }
      });
    }
    // Let some writes through, then cut the power at a random moment.
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(150, 700)(rng)));
    serve.kill();
    stop = true;
    for (auto& t : counters) t.join();
    writes += done;
    if (std::filesystem::exists(data / "optica.db-journal")) ++hotJournals;
    // The restart recovers the file (SQLite rolls a hot journal back at first access).
    ASSERT_TRUE(serve.start()) << "no restart after kill " << k;
    serve.data("boot.decide");
    const auto problems = checkShop(data, acked);
    EXPECT_TRUE(problems.empty()) << "after kill " << k << ": " << problems.front();
    if (!problems.empty()) break;
  }
  serve.stop();
  std::cout << "crash: " << kills << " kills survived, " << hotJournals
            << " left a journal behind, " << writes << " acknowledged writes, 0 lost\n";
  ::testing::Test::RecordProperty("kills", kills);
  EXPECT_GT(writes, 0u);
}

TEST(TwoProcesses, OneShopFileTwoProgramsNoLostWriteAndNoLockError) {
  const int seconds = envInt("ZELMORA_TWO_PROCESS_SECONDS", 5);
  storage::testing::TempDir dir;
  const auto data = dir.path() / "data";
  ServeProcess first(data, dir.path() / "first.log");
  ASSERT_TRUE(first.start());
  const ShopIds ids = seedShop(first);
  ServeProcess second(data, dir.path() / "second.log");
  ASSERT_TRUE(second.start());
  second.data("boot.decide");
  Acknowledged acked;
  std::atomic<std::size_t> writes[2] = {0, 0};
  std::atomic<std::size_t> lockErrors{0}, otherErrors{0};
  std::mutex latencyMu;
  std::vector<double> latencies;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> counters;
  for (int p = 0; p < 2; ++p) {
    // Enough counters that each program's database worker always has a write queued:
    // the other program only gets the file in the gaps between two transactions.
    for (int c = 0; c < 6; ++c) {
      counters.emplace_back([&, p, c] {
        Counter counter(p == 0 ? first : second, ids, acked, static_cast<unsigned>(p * 100 + c));
        std::vector<double> mine;
        while (Clock::now() < end) {
          const WriteOutcome o = counter.writeOnce();
          mine.push_back(o.seconds);
          if (o.acknowledged) {
            ++writes[p];
          } else if (o.error == kLockError) {
            ++lockErrors;
          } else {
            ++otherErrors;
            ADD_FAILURE() << "write refused: " << (o.transportFailed ? "no answer" : o.error);
          }
        }
        std::lock_guard<std::mutex> lock(latencyMu);
        latencies.insert(latencies.end(), mine.begin(), mine.end());
      });
    }
  }
  for (auto& t : counters) t.join();
  first.stop();
  second.stop();
  const auto problems = checkShop(data, acked);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(lockErrors, 0u);
  EXPECT_GT(writes[0], 0u);
  EXPECT_GT(writes[1], 0u);
  std::cout << "two processes: " << writes[0] << " + " << writes[1] << " writes in " << seconds
            << " s, " << lockErrors << " lock errors, " << otherErrors << " other refusals, p50 "
            << percentile(latencies, 50) * 1000 << " ms, p99 " << percentile(latencies, 99) * 1000
            << " ms, max " << percentile(latencies, 100) * 1000 << " ms, 0 lost\n";
}

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(ServeLoad, ManyClientsAreServedWhileSlowClientsAndHugeBodiesTryToStallIt) {
  const int seconds = envInt("ZELMORA_LOAD_SECONDS", 4);
  storage::testing::TempDir dir;
  ServeProcess serve(dir.path() / "data", dir.path() / "serve.log");
  ASSERT_TRUE(serve.start());
  const ShopIds ids = seedShop(serve);
  const long rssStart = serve.rssKiB();
  std::atomic<bool> stop{false};

  // Trouble makers: clients that trickle a header byte every 2 s, and clients that
  // declare and start sending a 9 MiB body, over and over.
  std::vector<std::thread> trouble;
  for (int i = 0; i < 20; ++i) {
    trouble.emplace_back([&] {
      while (!stop) {
        const int fd = connectTo(serve.port());
        if (fd < 0) return;
        const std::string start =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serve.port()) + "\r\n";
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        for (int b = 0; b < 20 && !stop; ++b) {
          if (::send(fd, "X", 1, MSG_NOSIGNAL) != 1) break;
          for (int s = 0; s < 20 && !stop; ++s)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::close(fd);
      }
    });
  }
  for (int i = 0; i < 2; ++i) {
    trouble.emplace_back([&] {
      const std::string chunk(64 * 1024, 'x');
      while (!stop) {
        const int fd = connectTo(serve.port());
        if (fd < 0) return;
        const std::string head =
            "POST /ipc/searchItems HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serve.port()) +
            "\r\nAuthorization: Bearer " + kToken +
            "\r\nContent-Length: " + std::to_string(9 << 20) + "\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        for (int s = 0; s < 144 && !stop; ++s) {
          if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
        }
        ::close(fd);
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The shop at work: 16 clients, mostly reads as the screens do, some writes.
  std::atomic<std::size_t> calls{0}, errors{0};
  std::mutex mu;
  std::vector<double> latencies;
  std::vector<std::string> problems;
  Acknowledged acked;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      Counter counter(serve, ids, acked, static_cast<unsigned>(c));
      std::mt19937 rng(static_cast<unsigned>(c));
      std::vector<double> mine;
      while (Clock::now() < end) {
        const auto t0 = Clock::now();
        // "" when served, else what went wrong ("no answer" or the program's refusal).
        std::string problem;
        auto read = [&](const Json& answer) {
          problem = answer.is_null() ? "no answer" : errorMessage(answer);
        };
        switch (rng() % 5) {
          case 0: {
            const WriteOutcome o = counter.writeOnce();
            if (!o.acknowledged) problem = o.transportFailed ? "no answer" : o.error;
            break;
          }
          case 1:
            read(serve.call("searchClientes", Json::array({"pac", 20})));
            break;
          case 2:
            read(serve.call("getMe"));
            break;
          case 3:
            read(serve.call("searchHistorial", Json::array({nullptr, Json::object()})));
            break;
          default:
            read(serve.call("searchItems", Json::array({Json{{"q", "Montura"}, {"limit", 50}}})));
        }
        mine.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        ++calls;
        if (!problem.empty()) {
          ++errors;
          std::lock_guard<std::mutex> lock(mu);
          if (problems.size() < 5) problems.push_back(problem);
        }
      }
      std::lock_guard<std::mutex> lock(mu);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (auto& t : clients) t.join();
  const long rssEnd = serve.rssKiB();
  stop = true;
  for (auto& t : trouble) t.join();
  serve.stop();
  const double p50 = percentile(latencies, 50) * 1000, p99 = percentile(latencies, 99) * 1000;
  std::cout << "load: 16 clients (with 20 slow clients and 2 sending 9 MiB bodies) for " << seconds
            << " s: " << calls << " calls, " << static_cast<double>(calls) / seconds
            << " calls/s, p50 " << p50 << " ms, p99 " << p99 << " ms, max "
            << percentile(latencies, 100) * 1000 << " ms, " << errors << " errors, memory "
            << rssStart / 1024 << " MiB at start, " << rssEnd / 1024 << " MiB at end\n";
  EXPECT_EQ(errors, 0u) << (problems.empty() ? "" : problems.front());
  EXPECT_GT(calls, 16u);
  // Nobody waits behind the trouble makers: the slowest call stays far from their 40 s.
  EXPECT_LT(percentile(latencies, 100), 5.0);
  EXPECT_TRUE(checkShop(dir.path() / "data", acked).empty());
}

}  // namespace
}  // namespace zelmora::host::testing
