// The operation protocol's single entry point, shared by every transport.
//
//   request:  POST /ipc/<name>, body {"args": [...], "ctx": {"actorId", "actorPin",
//             "elevationToken"}} (ctx and its members optional)
//   answer:   {"data": <result>} or {"error": {"kind", "status", "message"}}, plus
//             small state the page follows ("offline", "elevationRefreshed").
//
// `handle` never throws: an unknown name, a body that is not JSON, arguments of the
// wrong type and every failure of the operation come back as an error answer. It may
// be called from several threads at once; local operations are queued to the one
// database worker, and `handleAsync` calls `done` on that worker (or another thread)
// when the answer is ready. Transports only move the bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelmora::api {

// The answer to a call that arrives while the program is closing.
inline constexpr const char* kCerrando = "El programa se está cerrando";

class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  // Blocking form: returns the answer's JSON text.
  virtual std::string handle(std::string_view name, std::string_view body) = 0;
  // Non-blocking form; `done` receives the answer's JSON text exactly once.
  virtual void handleAsync(std::string name, std::string body,
                           std::function<void(std::string)> done) = 0;
};

}  // namespace zelmora::api
