// The service facade: backend selection, forwarding, and the page's host operations.
//
// Owns: the selected backend (local at start; remote after `useRemoteBackend` when a
//   remote base URL is set), the remote backend instance while selected.
// Borrows: the local backend's state (services::Local) and the client store.
// Guarantees:
//   - `answer` never throws: every failure becomes an error answer (api/protocol.h).
//   - Each call looks the backend up when it starts, so a page that switches backend
//     (sign-in, boot) is answered by the one selected at that moment.
//   - Host operations (dotted names) are answered here and never reach a backend:
//       store.get [key] -> text or null         store.set [key, value] -> null
//       store.remove [key] -> null              store.clearSignedInState [] -> null
//       boot.decide [] -> the boot decision (api/boot.h)
//       backend.state [] -> {"remote": bool, "offline": bool}
//       backend.useLocal [] / backend.useRemote [] -> the new backend.state
//     The store operations are limited to the page's own keys (api/client_keys.h).
// Remote seam: `FacadeOptions::makeRemote` builds a remote backend for a base URL;
//   until the remote client exists it is empty and the facade stays local whatever
//   URL is configured (a build cannot select a backend it does not have).
// Thread-safety: `answer`, `call` and everything that touches local state: one caller
//   at a time (the database worker). `remoteFor` and `answerRemote` may run on another
//   thread at the same time: they touch only the selection (under a lock) and the
//   remote backend they were given, which stays alive while a call uses it even if
//   the page switches backend meanwhile. So remote calls never wait behind the
//   database, and a call always uses the backend selected when it arrived.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/backend.h"
#include "api/local_backend.h"
#include "api/protocol.h"
#include "storage/client_store.h"

namespace zelmora::api {

using RemoteBackendFactory = std::function<std::unique_ptr<Backend>(const std::string& baseUrl)>;

struct FacadeOptions {
  std::string remoteUrl;             // build setting or command line; empty: local only
  RemoteBackendFactory makeRemote;   // empty until the remote client exists
};

class Facade {
 public:
  Facade(services::Local& local, storage::ClientStore& store, FacadeOptions options);

  // The protocol entry: name and request body in, answer text out. Never throws.
  std::string answer(std::string_view name, std::string_view body);

  // The same call without the envelope: returns the data or throws the error kinds.
  Json call(std::string_view name, const Request& request);

  // The remote backend that must answer `name` when it arrives now: the selected remote
  // backend for an operation of the system, null for host operations and while the
  // local backend is selected (those run on the database worker).
  std::shared_ptr<Backend> remoteFor(std::string_view name) const;
  // Answers one operation with that remote backend. Never throws; touches no local state.
  std::string answerRemote(Backend& remote, std::string_view name, std::string_view body);

  // Backend selection.
  std::optional<std::string> remoteBaseUrl();
  void useLocalBackend();
  void useRemoteBackend();
  bool isRemoteBackend() const;
  // The backend selected now. The caller shares its ownership, so a remote backend stays
  // alive for as long as the caller holds it even when another thread switches backend
  // meanwhile (the local backend lives as long as the facade; its pointer owns nothing).
  std::shared_ptr<Backend> selected();
  LocalBackend& localBackend() { return local_; }

  storage::ClientStore& store() { return store_; }

  // Clears the signed-in state: session token, active óptica and branch (stored and
  // in memory) and every current-staff key.
  void clearSignedInState();

 private:
  Json callHost(std::string_view name, const Request& request);
  Json callOn(Backend& backend, std::string_view name, const Request& request, bool* refreshed);
  // The same call, its result as JSON text for the answer.
  std::string callTextOn(Backend& backend, std::string_view name, const Request& request,
                         bool* refreshed);
  Json backendState() const;
  std::shared_ptr<Backend> currentRemote() const;

  LocalBackend local_;
  storage::ClientStore& store_;
  FacadeOptions options_;
  mutable std::mutex mu_;            // guards remote_
  std::shared_ptr<Backend> remote_;  // set while the remote backend is selected
};

}  // namespace zelmora::api
