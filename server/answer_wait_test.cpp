#include "server/answer_wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace zelmora::server {
namespace {

// The answer arrives before the wait, within the poll, and long after it (the sleeping
// path): each time the waiter gets exactly that answer.
TEST(AnswerWaitTest, GetsTheAnswerWheneverItComes) {
  for (const auto delay : {std::chrono::microseconds{-1}, std::chrono::microseconds{0},
                           std::chrono::microseconds{20}, AnswerWait::kPoll * 20}) {
    AnswerWait waiting;
    const std::string answer = R"({"data":")" + std::to_string(delay.count()) + R"("})";
    std::thread giver;
    if (delay.count() < 0) {
      waiting.deliver(answer);
    } else {
      giver = std::thread([&] {
        std::this_thread::sleep_for(delay);
        waiting.deliver(answer);
      });
    }
    EXPECT_EQ(waiting.wait(), answer) << "delay " << delay.count() << " us";
    if (giver.joinable()) giver.join();
  }
}

}  // namespace
}  // namespace zelmora::server
