/*
 * Keeps one flag and a map of subscribers behind a single mutex. Changing the flag and subscribing
 * both copy what they need under that lock, then run the callbacks after releasing it.
 */
#include "api/offline.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zelmora::api {
namespace {

struct OfflineState {
  std::mutex mu;
  bool value = false;
  std::uint64_t nextId = 1;
  std::map<std::uint64_t, std::shared_ptr<OfflineSubscriber>> subscribers;
};

OfflineState& state() {
  static OfflineState s;  // never destroyed before the last caller: function-local static
  return s;
}

}  // namespace

bool isOffline() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.value;
}

void setOffline(bool value) {
  auto& s = state();
  // Shared copies keep a callback alive while it runs, even if it erases its own map entry
  // meanwhile.
  std::vector<std::shared_ptr<OfflineSubscriber>> toCall;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.value == value) return;
    s.value = value;
    for (auto& entry : s.subscribers) toCall.push_back(entry.second);
  }
  // Outside the lock: a subscriber may read the flag or unsubscribe itself.
  for (auto& cb : toCall) (*cb)(value);
}

Unsubscribe subscribeOffline(OfflineSubscriber callback) {
  auto& s = state();
  auto shared = std::make_shared<OfflineSubscriber>(std::move(callback));
  std::uint64_t id;
  bool current;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    id = s.nextId++;
    s.subscribers.emplace(id, shared);
    current = s.value;
  }
  (*shared)(current);
  // Captures only the id. Ids count up and are not reused, so a second call finds nothing to
  // erase.
  return [id] {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mu);
    st.subscribers.erase(id);
  };
}

}  // namespace zelmora::api
