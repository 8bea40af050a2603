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
  // The dispatcher, when it was not ready at construction (the window is built while the
  // core opens). REQUIRES: no request has arrived yet (the page is not loaded).
  void setDispatcher(api::Dispatcher* dispatcher) { state_->dispatcher = dispatcher; }
  SchemeObserver& observer() { return *state_->observer; }

 private:
  struct State {
    api::Dispatcher* dispatcher;
    const transport::AssetTable* assets;
    std::shared_ptr<SchemeObserver> observer = std::make_shared<SchemeObserver>();
  };
  static void onRequest(WebKitURISchemeRequest* request, gpointer data);
  std::shared_ptr<State> state_;
};

}  // namespace zelmora::host::gtk
