#include "api/offline.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelmora::api {
namespace {

TEST(Offline, SubscribersHearTheCurrentValueThenOnlyChanges) {
  setOffline(false);
  std::vector<bool> heard;
  auto unsubscribe = subscribeOffline([&](bool v) { heard.push_back(v); });
  setOffline(false);  // same value: nobody called
  setOffline(true);
  setOffline(true);
  setOffline(false);
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(isOffline());

  unsubscribe();
  unsubscribe();  // twice is harmless
  setOffline(true);
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_TRUE(isOffline());
  setOffline(false);
}

TEST(Offline, ASubscriberMayUnsubscribeItselfWhileBeingCalled) {
  setOffline(false);
  int calls = 0;
  Unsubscribe self;
  self = subscribeOffline([&](bool v) {
    ++calls;
    if (v) self();
  });
  setOffline(true);
  setOffline(false);
  EXPECT_EQ(calls, 2);  // the initial call and the change to true
}

}  // namespace
}  // namespace zelmora::api
