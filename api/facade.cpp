// Facade lifecycle: local backend selected at construction; `useRemoteBackend` with a
// remote base URL (and a remote client in the build) builds a fresh remote backend and
// selects it; `useLocalBackend` drops it and clears the offline indicator. The boot
// decision and the sign-in screen are the ones that switch.
#include "api/facade.h"

#include "api/arguments.h"
#include "api/boot.h"
#include "api/client_keys.h"
#include "api/offline.h"
#include "services/sucursales.h"

namespace zelmora::api {
namespace {

// Routes each named call either to the host operations handled here or to a backend, and keeps
// track of which backend that is. A dot in the name decides: `callHost` takes dotted names, and
// the rest go to the selected remote backend or, without one, to `local_`. The selection is the
// pointer `remote_`, where null means local. It is read and replaced under `mu_`, but calls run on
// a shared copy with the lock released, so a switch affects calls that start later and not those
// in progress.
bool isHostName(std::string_view name) { return name.find('.') != std::string_view::npos; }

void expectNoArguments(const Json& args, std::string_view name) {
  for (const auto& a : args) {
    if (!a.is_null()) {
      logArgumentProblem(name, "no lleva argumentos");
      throw invalidArguments(name);
    }
  }
}

// Index `n` is the first surplus position, while the log counts from 1: with `n` = 1 and args
// ["k", "x"], `i` = 1 is reported as argument 2. Surplus nulls pass. Too few arguments are not
// noticed here but by `argumentAt`.
void expectAtMost(const Json& args, std::size_t n, std::string_view name) {
  for (std::size_t i = n; i < args.size(); ++i) {
    if (!args[i].is_null()) {
      logArgumentProblem(name, "sobra el argumento " + std::to_string(i + 1));
      throw invalidArguments(name);
    }
  }
}

}  // namespace

Facade::Facade(services::Local& local, storage::ClientStore& store, FacadeOptions options)
    : local_(local), store_(store), options_(std::move(options)) {
  // One trailing "/" is not part of the base URL.
  if (!options_.remoteUrl.empty() && options_.remoteUrl.back() == '/')
    options_.remoteUrl.pop_back();
}

// Parsing and dispatch run inside the first lambda so that their exceptions reach `answerTextOf`,
// which makes them error answers. The flags are a lambda too, because `refreshed` and the offline
// state are settled only by running the call.
std::string Facade::answer(std::string_view name, std::string_view body) {
  bool refreshed = false;
  return answerTextOf(
      name,
      [&] {
        Request request = parseRequest(body);
        if (isHostName(name)) {
          // With `replace`, bytes that are not valid UTF-8 are written as U+FFFD; the default
          // handler would throw.
          return callHost(name, request).dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        // The backend selected when the call starts answers it, even if the call itself
        // changes the selection.
        std::shared_ptr<Backend> remote = currentRemote();
        return callTextOn(remote ? *remote : static_cast<Backend&>(local_), name, request,
                          &refreshed);
      },
      [&] { return AnswerFlags{isOffline(), refreshed}; });
}

std::string Facade::answerRemote(Backend& remote, std::string_view name, std::string_view body) {
  bool refreshed = false;
  return answerTextOf(
      name, [&] { return callTextOn(remote, name, parseRequest(body), &refreshed); },
      [&] { return AnswerFlags{isOffline(), refreshed}; });
}

Json Facade::call(std::string_view name, const Request& request) {
  if (isHostName(name)) return callHost(name, request);
  std::shared_ptr<Backend> remote = currentRemote();
  bool refreshed = false;
  return callOn(remote ? *remote : static_cast<Backend&>(local_), name, request, &refreshed);
}

// An unknown name is refused before the backend is called. If the call throws, `*refreshed` keeps
// the caller's initial false.
Json Facade::callOn(Backend& backend, std::string_view name, const Request& request,
                    bool* refreshed) {
  if (!backend.has(name)) throw unknownOperation(name);
  Json result = backend.call(name, request.args, request.ctx);
  *refreshed = backend.takeElevationRefreshed();
  return result;
}

std::string Facade::callTextOn(Backend& backend, std::string_view name, const Request& request,
                               bool* refreshed) {
  if (!backend.has(name)) throw unknownOperation(name);
  std::string result = backend.callText(name, request.args, request.ctx);
  *refreshed = backend.takeElevationRefreshed();
  return result;
}

std::shared_ptr<Backend> Facade::remoteFor(std::string_view name) const {
  if (isHostName(name)) return nullptr;
  return currentRemote();
}

// The copy is made while the lock is held, so a switch on another thread cannot destroy the
// backend between reading the pointer and using it.
std::shared_ptr<Backend> Facade::currentRemote() const {
  std::lock_guard<std::mutex> lock(mu_);
  return remote_;
}

bool Facade::isRemoteBackend() const { return currentRemote() != nullptr; }

// The flag is read from the store each time, and only the exact text "1" forces local; "0" or a
// missing key does not. Setting it does not drop a remote backend that is already selected.
std::optional<std::string> Facade::remoteBaseUrl() {
  if (options_.remoteUrl.empty() || !options_.makeRemote) return std::nullopt;
  if (store_.get(kKeyForceLocal) == std::optional<std::string>("1")) return std::nullopt;
  return options_.remoteUrl;
}

void Facade::useLocalBackend() {
  // Declared outside the locked block so that the backend's destructor, if this was the last
  // owner, runs after `mu_` is released.
  std::shared_ptr<Backend> old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    old.swap(remote_);
  }
  setOffline(false);
  // `old` ends here unless a remote call still holds it; that call finishes with it.
}

void Facade::useRemoteBackend() {
  auto url = remoteBaseUrl();
  if (!url) {
    useLocalBackend();
    return;
  }
  // A fresh client each time: nothing of an earlier session (token, elevation) leaks.
  std::shared_ptr<Backend> fresh = options_.makeRemote(*url);
  // A factory that returns null also ends on the local backend; an earlier remote selection is not
  // kept.
  if (!fresh) {
    useLocalBackend();
    return;
  }
  std::lock_guard<std::mutex> lock(mu_);
  remote_ = std::move(fresh);
}

std::shared_ptr<Backend> Facade::selected() {
  std::lock_guard<std::mutex> lock(mu_);
  if (remote_) return remote_;
  // Aliasing constructor with an empty owner: the pointer is non-null but has no count, so
  // releasing it never deletes `local_`.
  return std::shared_ptr<Backend>(std::shared_ptr<Backend>(), &local_);
}

void Facade::clearSignedInState() {
  clearSignedInKeys(store_);
  services::forgetActiveSucursal(local_.local());
}

Json Facade::backendState() const {
  Json state = Json::object();
  state["remote"] = isRemoteBackend();
  state["offline"] = isOffline();
  return state;
}

Json Facade::callHost(std::string_view name, const Request& request) {
  const Json& args = request.args;
  if (name == "store.get") {
    expectAtMost(args, 1, name);
    auto value = pageGet(store_, argumentAt<std::string>(args, 0, name));
    // A missing key gives null, while a stored empty string gives "".
    return value ? Json(*value) : Json();
  }
  if (name == "store.set") {
    expectAtMost(args, 2, name);
    auto key = argumentAt<std::string>(args, 0, name);
    auto value = argumentAt<std::string>(args, 1, name);
    if (key == kKeyActiveSucursal) {
      // The branch's owner keeps its memory copy and the stored key together.
      requirePageValue(key, value);
      services::setActiveSucursal(local_.local(), value);
    } else {
      pageSet(store_, key, value);
    }
    return Json();
  }
  if (name == "store.remove") {
    expectAtMost(args, 1, name);
    auto key = argumentAt<std::string>(args, 0, name);
    if (key == kKeyActiveSucursal) {
      services::clearActiveSucursal(local_.local());
    } else {
      pageRemove(store_, key);
    }
    return Json();
  }
  if (name == "store.clearSignedInState") {
    expectNoArguments(args, name);
    clearSignedInState();
    return Json();
  }
  if (name == "boot.decide") {
    expectNoArguments(args, name);
    return decideBoot(*this, request.ctx);
  }
  if (name == "backend.state") {
    expectNoArguments(args, name);
    return backendState();
  }
  if (name == "backend.useLocal") {
    expectNoArguments(args, name);
    useLocalBackend();
    return backendState();
  }
  if (name == "backend.useRemote") {
    expectNoArguments(args, name);
    useRemoteBackend();
    // Read after the attempt, so falling back to local shows as "remote": false and not as an
    // error.
    return backendState();
  }
  throw unknownOperation(name);
}

}  // namespace zelmora::api
