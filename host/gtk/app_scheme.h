// The app:// scheme of the desktop window: the page's files and the operation protocol.
//
//   GET  app://localhost/<path>      embedded file (decompressed), page routes -> index.html
//   POST app://localhost/ipc/<name>  body -> Dispatcher::handleAsync -> answer JSON (200)
//
// The body is read on the GTK thread (WebKit hands it as an in-memory stream), the call
// runs wherever the dispatcher runs it, and the answer is handed back to the GTK thread
// with g_main_context_invoke, where the request (kept referenced meanwhile) is finished.
// Only the page of this window may call: a request from another origin or from a view
// that shows anything but app://localhost/ is refused, since the scheme has no token.
// Thread-safety: install and requests on the GTK thread; the answer path is thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "api/dispatcher.h"
#include "transport/asset_table.h"

namespace zelmora::host::gtk {

inline constexpr const char* kAppOrigin = "app://localhost";
inline constexpr std::size_t kMaxCallBytes = std::size_t{8} << 20;

struct SchemeObserver {
  // Called on the GTK thread each time an operation's answer was delivered to the page.
  std::function<void(const std::string& name, const std::string& answer)> onCallAnswered;
  // Benchmarks: arrival time of every request, by kind, when recording is on.
  bool record = false;
  std::vector<std::chrono::steady_clock::time_point> callArrivals, fileArrivals;
};

class AppScheme {
 public:
  // REQUIRES: `dispatcher` (may be null: every call answers 503) and `assets` outlive
  // every request in flight.
  AppScheme(api::Dispatcher* dispatcher, const transport::AssetTable& assets);
  // Registers the scheme on `context` as secure and CORS-enabled.
  void install(WebKitWebContext* context);
  // While the core opens, the page may already load: its calls are held (in arrival
  // order) instead of answered 503, and go to the dispatcher once it is set.
  void holdCalls() { state_->holding = true; }
  // The dispatcher, when it was not ready at construction (the window is built and the
  // page loads while the core opens): the held calls go to it now, in arrival order; with
  // null (the core could not start) they are answered 503.
  void setDispatcher(api::Dispatcher* dispatcher);
  SchemeObserver& observer() { return *state_->observer; }

 private:
  struct HeldCall {
    WebKitURISchemeRequest* request;  // referenced while held
    std::string name, body;
  };
  struct State {
    api::Dispatcher* dispatcher;
    const transport::AssetTable* assets;
    std::shared_ptr<SchemeObserver> observer = std::make_shared<SchemeObserver>();
    bool holding = false;
    std::vector<HeldCall> held;
  };
  static void call(const std::shared_ptr<State>& state, WebKitURISchemeRequest* request,
                   std::string name, std::string body);
  static void onRequest(WebKitURISchemeRequest* request, gpointer data);
  std::shared_ptr<State> state_;
};

}  // namespace zelmora::host::gtk
