/*
 * Answers requests on one worker thread over the database, services and facade it owns. The
 * asynchronous path queues a job that asks the facade for an answer and passes the text to a
 * callback; the blocking path wraps that same route in a promise and waits. Once the worker
 * refuses jobs, a request gets a closing error instead.
 */
#include "api/local_dispatcher.h"

#include <future>
#include <iostream>

#include "api/database_worker.h"
#include "api/offline.h"

namespace zelmora::api {

struct LocalDispatcher::State {
  State(std::unique_ptr<storage::Database> d, std::unique_ptr<storage::ClientStore> s,
        std::unique_ptr<domain::Clock> c, FacadeOptions options)
      : database(std::move(d)),
        clientStore(std::move(s)),
        clock(std::move(c)),
        local(*database, *clientStore, *clock),
        facade(local, *clientStore, std::move(options)) {}

  // Fields are built top to bottom: `local` dereferences the three pointers above it and `facade`
  // takes `local`, so this order must stay.
  std::unique_ptr<storage::Database> database;
  std::unique_ptr<storage::ClientStore> clientStore;
  std::unique_ptr<domain::Clock> clock;
  services::Local local;
  Facade facade;
  DatabaseWorker worker;  // last: destroyed first, after the queue is drained
};

LocalDispatcher::LocalDispatcher(std::unique_ptr<storage::Database> database,
                                 std::unique_ptr<storage::ClientStore> clientStore,
                                 std::unique_ptr<domain::Clock> clock, FacadeOptions options)
    : state_(std::make_unique<State>(std::move(database), std::move(clientStore),
                                     std::move(clock), std::move(options))) {}

LocalDispatcher::~LocalDispatcher() { shutdown(); }

void LocalDispatcher::shutdown() { state_->worker.shutdown(); }

void LocalDispatcher::handleAsync(std::string name, std::string body,
                                  std::function<void(std::string)> done) {
  // The job owns its copies; `done` may be called long after the caller returned.
  auto job = [state = state_.get(), name = std::move(name), body = std::move(body), done]() {
    std::string answer = state->facade.answer(name, body);
    try {
      done(std::move(answer));
    } catch (const std::exception& e) {
      std::cerr << "zelmora: no se pudo entregar la respuesta de " << name << ": " << e.what()
                << '\n';
    }
  };
  // The job holds its own copy of `done`, so it is still usable after the move; a refused request
  // is answered at once, on the caller's thread.
  if (!state_->worker.post(std::move(job))) {
    done(errorAnswer("ServiceError", std::nullopt, kCerrando, AnswerFlags{isOffline(), false}));
  }
}

std::string LocalDispatcher::handle(std::string_view name, std::string_view body) {
  // Queuing from the worker and then waiting would block forever, as the waiting thread is the one
  // that runs the job.
  if (state_->worker.onWorkerThread()) return state_->facade.answer(name, body);
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  handleAsync(std::string(name), std::string(body),
              [promise](std::string answer) { promise->set_value(std::move(answer)); });
  return future.get();
}

}  // namespace zelmora::api
