// Lifecycle of the pool: threads start with the dispatcher and take jobs in arrival
// order; on destruction the queue is closed, the jobs already queued still run (each
// is bounded by the HTTP time-outs) and the threads are joined before the inner
// dispatcher (and the client store it owns) goes.
#include "api/remote/remote_routing.h"

#include <iostream>

#include "api/local_backend.h"
#include "api/core_dispatcher.h"
#include "api/offline.h"
#include "api/protocol.h"

namespace zelmora::api::remote {
namespace {

// The facade's proxy: forwards to the shared backend and keeps it registered as the
// selected one for as long as the facade holds it.
class SelectedRemote final : public Backend {
 public:
  SelectedRemote(std::shared_ptr<RemoteBackend> backend, std::shared_ptr<RemoteSelection> selection)
      : backend_(std::move(backend)), selection_(std::move(selection)) {
    selection_->select(backend_);
  }
  ~SelectedRemote() override { selection_->release(backend_.get()); }

  Json call(std::string_view name, const Json& args, const CallContext& ctx) override {
    return backend_->call(name, args, ctx);
  }
  bool has(std::string_view name) const override { return backend_->has(name); }
  bool isRemote() const override { return true; }
  bool takeElevationRefreshed() override { return backend_->takeElevationRefreshed(); }

 private:
  std::shared_ptr<RemoteBackend> backend_;
  std::shared_ptr<RemoteSelection> selection_;
};

}  // namespace

std::shared_ptr<RemoteBackend> RemoteSelection::current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

void RemoteSelection::select(const std::shared_ptr<RemoteBackend>& backend) {
  std::lock_guard<std::mutex> lock(mutex_);
  current_ = backend;
}

void RemoteSelection::release(const RemoteBackend* backend) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (current_.get() == backend) current_.reset();
}

RemoteBackendFactory routedRemoteFactory(storage::ClientStore& store,
                                         std::shared_ptr<RemoteSelection> selection,
                                         HttpTimeouts timeouts) {
  return [&store, selection, timeouts](const std::string& baseUrl) -> std::unique_ptr<Backend> {
    auto backend = std::make_shared<RemoteBackend>(baseUrl, store, timeouts);
    return std::make_unique<SelectedRemote>(std::move(backend), selection);
  };
}

std::string answerRemote(RemoteBackend& backend, std::string_view name, std::string_view body) {
  bool refreshed = false;
  return answerOf(
      name,
      [&]() -> Json {
        Request request = parseRequest(body);
        if (!backend.has(name)) throw unknownOperation(name);
        Json result = backend.call(name, request.args, request.ctx);
        refreshed = backend.takeElevationRefreshed();
        return result;
      },
      [&] {
        return AnswerFlags{isOffline(), refreshed};
      });
}

RoutingDispatcher::RoutingDispatcher(std::unique_ptr<Dispatcher> inner,
                                     std::shared_ptr<RemoteSelection> selection,
                                     std::size_t threads)
    : inner_(std::move(inner)), selection_(std::move(selection)) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { workLoop(); });
}

RoutingDispatcher::~RoutingDispatcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void RoutingDispatcher::workLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

std::shared_ptr<RemoteBackend> RoutingDispatcher::routeFor(std::string_view name) const {
  if (name.find('.') != std::string_view::npos) return nullptr;  // host operation
  return selection_->current();
}

std::string RoutingDispatcher::handle(std::string_view name, std::string_view body) {
  // The blocking form runs on the caller's own thread, which is never the worker.
  if (auto backend = routeFor(name)) return answerRemote(*backend, name, body);
  return inner_->handle(name, body);
}

void RoutingDispatcher::handleAsync(std::string name, std::string body,
                                    std::function<void(std::string)> done) {
  auto backend = routeFor(name);
  if (!backend) {
    inner_->handleAsync(std::move(name), std::move(body), std::move(done));
    return;
  }
  auto job = [backend, name = std::move(name), body = std::move(body), done]() {
    std::string answer = answerRemote(*backend, name, body);
    try {
      done(std::move(answer));
    } catch (const std::exception& e) {
      std::cerr << "zelmora: no se pudo entregar la respuesta de " << name << ": " << e.what()
                << '\n';
    }
  };
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  done(errorAnswer("ServiceError", std::nullopt, kCerrando, AnswerFlags{isOffline(), false}));
}

}  // namespace zelmora::api::remote
