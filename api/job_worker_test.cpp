// The job worker's short cut for an idle worker: a job run on the caller's thread keeps
// the order and the one-at-a-time rule of posted jobs.
#include "api/job_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelmora::api {
namespace {

TEST(JobWorker, AnIdleWorkerLetsTheCallerRunTheJobAndWhatIsPostedMeanwhileWaits) {
  JobWorker worker;
  std::mutex mu;
  std::vector<std::string> order;
  auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mu);
    order.push_back(what);
  };
  std::promise<void> posted;
  const auto caller = std::this_thread::get_id();
  bool ranHere = false;
  ASSERT_TRUE(worker.runIfIdle([&] {
    ranHere = std::this_thread::get_id() == caller;
    worker.post([&] {
      note("posted");
      posted.set_value();
    });
    // The posted job would have had ample time to start if the worker were not held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    note("inline");
  }));
  posted.get_future().wait();
  EXPECT_TRUE(ranHere);
  EXPECT_EQ(order, (std::vector<std::string>{"inline", "posted"}));
}

TEST(JobWorker, ABusyWorkerKeepsTheJobForItsQueueAndAStoppedOneRunsNothing) {
  JobWorker worker;
  std::promise<void> started;
  std::promise<void> release;
  worker.post([&] {
    started.set_value();
    release.get_future().wait();
  });
  started.get_future().wait();
  bool ran = false;
  EXPECT_FALSE(worker.runIfIdle([&] { ran = true; }));  // running
  std::promise<void> second;
  worker.post([&] { second.set_value(); });
  release.set_value();
  second.get_future().wait();
  worker.shutdown();
  EXPECT_FALSE(worker.runIfIdle([&] { ran = true; }));  // stopped
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace zelmora::api
