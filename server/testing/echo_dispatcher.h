// A stand-in Dispatcher for transport tests: it answers {"data": {"name", "body"}} with
// the operation name and the raw body it received, so a test can see that the bytes went
// through unchanged and that each caller got its own answer. The name "fail.throw"
// throws (a dispatcher breaking its promise), to test that the transport survives.
// Counts the calls it served. Thread-safety: safe from any thread.
#pragma once

#include <atomic>
#include <string>

#include "api/dispatcher.h"

namespace zelmora::server::testing {

class EchoDispatcher : public api::Dispatcher {
 public:
  std::string handle(std::string_view name, std::string_view body) override;
  void handleAsync(std::string name, std::string body,
                   std::function<void(std::string)> done) override;
  int calls() const { return calls_; }

 private:
  std::atomic<int> calls_{0};
};

}  // namespace zelmora::server::testing
