// The native dispatcher: the database worker, asynchronous answers, several callers at
// once, shutdown, and the program's factory.
#include "api/core_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "api/backend_factory.h"
#include "api/backend.h"
#include "api/testing/test_app.h"

namespace zelmora::api {
namespace {

using testing::TestApp;

// Every thread searches for a name right after creating it, so "P1-1" is looked up before that
// thread creates "P1-10", and even a search that matches prefixes finds one row. A lost, mixed-up
// or refused call shows up as a missing `data` or a different row count.
TEST(CoreDispatcher, SeveralThreadsCallingAtOnceAllGetTheirAnswers) {
  TestApp app;
  app.setUpShop();
  constexpr int kThreads = 4;
  constexpr int kCalls = 15;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while earlier threads run; the other
    // captures are references, which stay valid because the test joins every thread before
    // leaving.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        std::string nombre = "P" + std::to_string(t) + "-" + std::to_string(i);
        Json created = app.call("createCliente", Json::array({nombre, "Hilo"}));
        Json found = app.call("searchClientes", Json::array({nombre, 5}));
        Json theme = app.call("store.get", Json::array({"optica_theme"}));
        if (!created.contains("data") || !found.contains("data") || !theme.contains("data") ||
            found["data"].size() != 1)
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // All clients share the surname "Hilo". The 100 asked for leaves room above the expected 4 * 15
  // = 60, so a surplus row would show too.
  EXPECT_EQ(app.data("searchClientes", Json::array({"Hilo", 100})).size(),
            static_cast<std::size_t>(kThreads * kCalls));
}

// The calls are queued without waiting for each other, so the order of the callbacks is the order
// in which the worker ran the jobs.
TEST(CoreDispatcher, AsyncCallsAreAnsweredOnceEachInOrder) {
  TestApp app;
  app.setUpShop();
  std::mutex mu;
  std::vector<std::string> order;
  std::vector<std::promise<void>> finished(10);
  for (int i = 0; i < 10; ++i) {
    std::string nombre = "Orden" + std::to_string(i);
    app.dispatcher().handleAsync(
        "createCliente", Json{{"args", {nombre, "Cola"}}}.dump(),
        [&, i, nombre](std::string answer) {
          std::lock_guard<std::mutex> lock(mu);
          Json a = Json::parse(answer);
          // The name is recorded before the promise is set, so when all ten futures are ready
          // `order` holds all ten names. An answer delivered twice would add an entry and spoil
          // the comparison.
          order.push_back(a["data"].value("nombre", std::string("?")));
          finished[i].set_value();
        });
  }
  for (auto& f : finished) f.get_future().wait();
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("Orden" + std::to_string(i));
  EXPECT_EQ(order, expected);
}

// Each write is followed at once by a read, and the value alternates. If a read were answered on
// this thread while its write was still queued, it would return the previous theme, which from the
// second pair on is the other one. Pair i uses slots 2i and 2i + 1: for i = 3, "noche" is written
// in slot 6 and read back in slot 7.
TEST(CoreDispatcher, AStoreReadNeverOvertakesTheCallsBeforeIt) {
  TestApp app;
  app.setUpShop();
  std::vector<std::promise<std::string>> answers(40);
  for (int i = 0; i < 20; ++i) {
    const std::string theme = i % 2 ? "noche" : "clasico";
    app.dispatcher().handleAsync("store.set", Json{{"args", {"optica_theme", theme}}}.dump(),
                                 [&, i](std::string a) { answers[2 * i].set_value(a); });
    app.dispatcher().handleAsync("store.get", Json{{"args", {"optica_theme"}}}.dump(),
                                 [&, i](std::string a) { answers[2 * i + 1].set_value(a); });
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Json::parse(answers[2 * i + 1].get_future().get())["data"],
              i % 2 ? "noche" : "clasico")
        << i;
  }
}

// With nothing queued, the outer read can take the `runIfIdle` path, which calls `done` on
// `caller` itself. That thread is not the worker's, so the inner `handle` cannot use the inline
// shortcut and needs the worker to be free.
TEST(CoreDispatcher, AStoreReadAnsweredAtOnceMayCallAgainFromItsAnswer) {
  TestApp app;
  std::promise<std::string> inner;
  auto innerAnswer = inner.get_future();
  // On a thread of its own: were the worker still held while the answer is handed over,
  // the inner call would wait for it forever.
  std::thread caller([&] {
    app.dispatcher().handleAsync("store.get", Json{{"args", {"optica_theme"}}}.dump(), [&](std::string) {
      inner.set_value(app.dispatcher().handle("store.get", Json{{"args", {"optica_theme"}}}.dump()));
    });
  });
  // The time limit turns a deadlock into a reported failure instead of a test run that hangs.
  const bool answered = innerAnswer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!answered) {
    // The worker is held for good: nothing could shut it down; end here.
    std::fprintf(stderr, "the inner call never got its answer\n");
    // `_Exit` runs no destructors. Returning instead would destroy the still joinable `caller`,
    // which calls `std::terminate`.
    std::_Exit(1);
  }
  caller.join();
  EXPECT_TRUE(Json::parse(innerAnswer.get()).contains("data"));
}

// `backend.state` is not the store read that may run on the caller's thread, so its callback runs
// on the database worker. There `handle` sees `onWorkerThread` and answers inline; queuing the
// call would block the only thread able to run it.
TEST(CoreDispatcher, HandleFromInsideAnAnswerDoesNotWaitForItself) {
  TestApp app;
  std::promise<std::string> inner;
  app.dispatcher().handleAsync("backend.state", "", [&](std::string) {
    inner.set_value(app.dispatcher().handle("backend.state", ""));
  });
  Json a = Json::parse(inner.get_future().get());
  EXPECT_EQ(a["data"], (Json{{"remote", false}, {"offline", false}}));
}

TEST(CoreDispatcher, ShutdownAnswersQueuedCallsThenRefusesNewOnes) {
  TestApp app;
  app.setUpShop();
  // `shutdown` belongs to `CoreDispatcher`, not to the `Dispatcher` interface, hence the downcast.
  auto& dispatcher = static_cast<CoreDispatcher&>(app.dispatcher());
  std::atomic<int> answered{0};
  for (int i = 0; i < 20; ++i) {
    dispatcher.handleAsync("listSucursales", "", [&](std::string answer) {
      if (Json::parse(answer).contains("data")) ++answered;
    });
  }
  dispatcher.shutdown();
  // No wait is needed: `shutdown` runs the queued jobs and joins the worker before it returns, so
  // all 20 callbacks have finished.
  EXPECT_EQ(answered.load(), 20);

  std::string late;
  // A refused call runs `done` on this thread before `handleAsync` returns, so `late` can be a
  // plain local read on the next line.
  dispatcher.handleAsync("listSucursales", "", [&](std::string answer) { late = answer; });
  EXPECT_EQ(Json::parse(late)["error"]["message"], "El programa se está cerrando");
  EXPECT_EQ(Json::parse(dispatcher.handle("getMe", ""))["error"]["message"],
            "El programa se está cerrando");
  dispatcher.shutdown();  // twice is fine
}

// A remote backend whose answer waits until the test lets it go.
class GatedRemote final : public Backend {
 public:
  // The gate is a shared future, so every backend the factory makes can wait on the same one, and
  // opening it once releases them all.
  explicit GatedRemote(std::shared_future<void> gate) : gate_(std::move(gate)) {}
  Json call(std::string_view name, const Json&, const CallContext&) override {
    // Blocks the remote worker's thread, as a slow network would.
    gate_.wait();
    return Json("remoto:" + std::string(name));
  }
  bool has(std::string_view) const override { return true; }
  bool isRemote() const override { return true; }

 private:
  std::shared_future<void> gate_;
};

// The gate stays shut during all the local checks, so they can pass only if the database worker
// does not wait for the remote call.
TEST(CoreDispatcher, RemoteCallsNeitherWaitForNorHoldUpTheDatabase) {
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  FacadeOptions options;
  options.remoteUrl = "https://servicio.test";
  options.makeRemote = [gate](const std::string&) -> std::unique_ptr<Backend> {
    return std::make_unique<GatedRemote>(gate);
  };
  TestApp app(options);
  EXPECT_EQ(app.data("backend.useRemote")["remote"], true);

  std::promise<std::string> remoteAnswer;
  app.dispatcher().handleAsync("getMe", "", [&](std::string a) { remoteAnswer.set_value(a); });
  // The remote call is held; the database worker still answers, and the page may even
  // switch back to local meanwhile.
  EXPECT_EQ(app.data("store.set", Json::array({"optica_theme", "liso"})), Json());
  // The held job has its own `shared_ptr` to the remote backend, so switching to local neither
  // destroys that backend nor redirects the call.
  EXPECT_EQ(app.data("backend.useLocal")["remote"], false);
  // This refusal comes from the local mode, which shows that the switch took effect while the
  // remote call was still pending.
  EXPECT_EQ(app.call("login")["error"]["message"], "El modo local no usa inicio de sesión");

  open.set_value();
  auto answer = remoteAnswer.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // Answered by the backend selected when the call arrived.
  EXPECT_EQ(Json::parse(answer.get())["data"], "remoto:getMe");
}

// The inner scope destroys the first dispatcher, joining its workers, before the second one opens
// the same folder. The theme read at the end can therefore come only from what was stored on disk.
TEST(BackendFactory, OpensAndMigratesTheDataFolderAndServes) {
  storage::testing::TempDir dir;
  AppOptions options;
  options.dataDir = dir.path() / "datos";
  options.remoteUrl = "";
  {
    auto dispatcher = makeDispatcher(options);
    Json boot = Json::parse(dispatcher->handle("boot.decide", ""));
    EXPECT_EQ(boot["data"]["kind"], "setup");
    Json set = Json::parse(dispatcher->handle("store.set", R"({"args": ["optica_theme", "noche"]})"));
    EXPECT_TRUE(set.contains("data"));
  }
  EXPECT_TRUE(std::filesystem::exists(options.dataDir / "optica.db"));
  // A second start finds everything in place, preferences included.
  auto again = makeDispatcher(options);
  Json theme = Json::parse(again->handle("store.get", R"({"args": ["optica_theme"]})"));
  EXPECT_EQ(theme["data"], "noche");
}

// The file has the name the factory opens but lacks SQLite's header. Any exception type is
// accepted; what matters is that no dispatcher comes back.
TEST(BackendFactory, AFileThatIsNotADatabaseStopsTheStart) {
  storage::testing::TempDir dir;
  {
    std::FILE* f = std::fopen((dir.path() / "optica.db").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("esto no es una base de datos, solo texto de relleno para la prueba", f);
    // Closing flushes the text to disk before the factory opens the file.
    std::fclose(f);
  }
  AppOptions options;
  options.dataDir = dir.path();
  EXPECT_ANY_THROW(makeDispatcher(options));
}

}  // namespace
}  // namespace zelmora::api
