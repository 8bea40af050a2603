/*
 * Echoes a request as JSON, either directly or on a detached thread that passes the result to a
 * callback.
 */
#include "server/testing/echo_dispatcher.h"

#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

namespace zelmora::server::testing {

std::string EchoDispatcher::handle(std::string_view name, std::string_view body) {
  // Counted before the throw, so failing calls are included.
  ++calls_;
  if (name == "fail.throw") throw std::runtime_error("dispatcher broke its promise");
  nlohmann::ordered_json answer;
  answer["data"]["name"] = std::string(name);
  answer["data"]["body"] = std::string(body);
  return answer.dump();
}

// The thread keeps using this object, which must outlive every pending answer.
void EchoDispatcher::handleAsync(std::string name, std::string body,
                                 std::function<void(std::string)> done) {
  // Answer from another thread, as the real dispatcher's database worker does.
  std::thread([this, name = std::move(name), body = std::move(body),
               done = std::move(done)] {
    std::string answer;
    // An exception escaping the thread would terminate the process; caught here, it becomes an
    // error answer.
    try {
      answer = handle(name, body);
    } catch (const std::exception& e) {
      answer = std::string(R"({"error":{"kind":"ApiError","status":500,"message":"fallo"}})");
    }
    done(std::move(answer));
  })
      .detach();
}

}  // namespace zelmora::server::testing
