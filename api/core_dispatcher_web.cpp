// CoreDispatcher in the page (em++ builds only): the same facade as the native
// program, without worker threads. The page has one thread and the module answers each
// call to completion before returning, so `handle` and `handleAsync` run the facade
// inline, in call order. There is no daily copy of the database here: the page has no
// data folder (the snapshot in the browser is the durable state).
#include "api/core_dispatcher.h"

#include "api/local_core.h"
#include "api/protocol.h"

namespace zelmora::api {

struct CoreDispatcher::State : LocalCore {
  using LocalCore::LocalCore;
  bool closed = false;
};

CoreDispatcher::CoreDispatcher(std::unique_ptr<storage::Database> database,
                               std::unique_ptr<storage::ClientStore> clientStore,
                               std::unique_ptr<domain::Clock> clock, FacadeOptions options)
    : state_(std::make_unique<State>(std::move(database), std::move(clientStore),
                                     std::move(clock), std::move(options))) {}

CoreDispatcher::~CoreDispatcher() = default;

void CoreDispatcher::shutdown() { state_->closed = true; }

std::string CoreDispatcher::handle(std::string_view name, std::string_view body) {
  if (state_->closed) {
    return errorAnswer("ServiceError", std::nullopt, kCerrando, AnswerFlags{false, false});
  }
  return state_->facade.answer(name, body);
}

void CoreDispatcher::handleAsync(std::string name, std::string body, std::function<void(std::string)> done) {
  done(handle(name, body));
}

}  // namespace zelmora::api
