#include "api/core_dispatcher.h"

#include <future>
#include <iostream>

#include "api/job_worker.h"
#include "api/local_core.h"
#include "api/offline.h"
#include "services/backups.h"
#include "storage/backup_folder.h"

namespace zelmora::api {

struct CoreDispatcher::State : LocalCore {
  using LocalCore::LocalCore;
  int backupDay = 0;  // the local day (AAAAMMDD) whose daily copy was last looked after

  // The program's daily copy of the shop database, looked after once per local day:
  // at the first call after start and again when a call comes on a new day, so a
  // program left open for days still copies every day. It runs after that call was
  // answered; a failure (a full disk) is reported and the program goes on.
  void dailyBackupIfNewDay() {
    const storage::LocalStamp now = storage::localStampOf(clock->nowMs());
    const int day = now.year * 10000 + now.month * 100 + now.day;
    if (day == backupDay) return;
    backupDay = day;
    try {
      services::takeDailyBackupIfDue(local);
    } catch (const std::exception& e) {
      std::cerr << "Zelmora: no se pudo hacer la copia de seguridad diaria: " << e.what() << '\n';
    }
  }
  // Last: destroyed first, each after its queue is drained. Remote calls have their own
  // worker so that a slow network never holds up the database, and the database never
  // holds up a call to the service.
  JobWorker remoteCallWorker;
  JobWorker databaseWorker;
};

CoreDispatcher::CoreDispatcher(std::unique_ptr<storage::Database> database,
                                 std::unique_ptr<storage::ClientStore> clientStore,
                                 std::unique_ptr<domain::Clock> clock, FacadeOptions options)
    : state_(std::make_unique<State>(std::move(database), std::move(clientStore),
                                     std::move(clock), std::move(options))) {}

CoreDispatcher::~CoreDispatcher() { shutdown(); }

void CoreDispatcher::shutdown() {
  state_->databaseWorker.shutdown();
  state_->remoteCallWorker.shutdown();
}

namespace {

// A read of the page's own store: it touches neither the shop database nor the day's copy.
constexpr std::string_view kStoreGet = "store.get";

void deliver(const std::function<void(std::string)>& done, std::string answer,
             const std::string& name) {
  try {
    done(std::move(answer));
  } catch (const std::exception& e) {
    std::cerr << "zelmora: no se pudo entregar la respuesta de " << name << ": " << e.what()
              << '\n';
  }
}

}  // namespace

void CoreDispatcher::handleAsync(std::string name, std::string body,
                                  std::function<void(std::string)> done) {
  // The backend is chosen when the call arrives: a remote call keeps its backend even if
  // the page switches to local before it runs, and never touches the database.
  bool posted;
  if (std::shared_ptr<Backend> remote = state_->facade.remoteFor(name)) {
    posted = state_->remoteCallWorker.post(
        [state = state_.get(), remote, name, body = std::move(body), done]() {
          deliver(done, state->facade.answerRemote(*remote, name, body), name);
        });
  } else if (std::string answer;
             name == kStoreGet && state_->databaseWorker.runIfIdle([&] {
               // Nothing is queued or running: answering here keeps the arrival order
               // and spares the two thread hand-overs of a call this short.
               answer = state_->facade.answer(name, body);
             })) {
    // Delivered once the worker is free again: `done` may itself call the dispatcher.
    deliver(done, std::move(answer), name);
    return;
  } else {
    // The job owns its copies; `done` may be called long after the caller returned.
    posted = state_->databaseWorker.post([state = state_.get(), name, body = std::move(body), done]() {
      deliver(done, state->facade.answer(name, body), name);
      state->dailyBackupIfNewDay();
    });
  }
  if (!posted) {
    done(errorAnswer("ServiceError", std::nullopt, kCerrando, AnswerFlags{isOffline(), false}));
  }
}

std::string CoreDispatcher::handle(std::string_view name, std::string_view body) {
  // Called from inside a job: answer inline instead of waiting for the job's own queue.
  if (state_->databaseWorker.onWorkerThread()) return state_->facade.answer(name, body);
  if (state_->remoteCallWorker.onWorkerThread()) {
    if (std::shared_ptr<Backend> remote = state_->facade.remoteFor(name))
      return state_->facade.answerRemote(*remote, name, body);
  }
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  handleAsync(std::string(name), std::string(body),
              [promise](std::string answer) { promise->set_value(std::move(answer)); });
  return future.get();
}

}  // namespace zelmora::api
