// Life of one operation call on the app:// scheme:
//   arrived   (GTK thread) checked for origin and method, body read, request ref'ed;
//   computing (dispatcher's thread) handleAsync runs the operation;
//   answering (GTK thread, via g_main_context_invoke) response built, request finished
//             and unref'ed, observer told.
// File requests are answered at once on the GTK thread.
#include "host/gtk/app_scheme.h"

#include <libsoup/soup.h>

#include <cstring>
#include <string_view>

#include "transport/transport_errors.h"

namespace zelmora::host::gtk {
namespace {

constexpr const char* kJsonType = "application/json";
constexpr std::string_view kIpcPrefix = "/ipc/";
constexpr std::string_view kServiceUnavailable = "Servicio no disponible";

// WebKit takes the bare MIME type here; the charset goes in the Content-Type header.
std::string bareMimeType(std::string_view type) {
  return std::string(type.substr(0, type.find(';')));
}

void respond(WebKitURISchemeRequest* request, int status, std::string_view contentType,
             std::string body, bool cacheable = false) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, bareMimeType(contentType).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(contentType).c_str());
  soup_message_headers_append(headers, "Cache-Control", cacheable ? "no-cache" : "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void refuse(WebKitURISchemeRequest* request, int status, std::string_view message) {
  respond(request, status, "application/json; charset=utf-8",
          transport::transportErrorJson(status, message));
}

// Reads the whole body, at most `limit` bytes. Returns false when it is larger.
bool readBody(WebKitURISchemeRequest* request, std::string& body, std::size_t limit) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);  // owned, may be null
  if (stream == nullptr) return true;
  bool ok = true;
  char buffer[16384];
  for (;;) {
    gsize read = 0;
    GError* error = nullptr;
    if (!g_input_stream_read_all(stream, buffer, sizeof buffer, &read, nullptr, &error)) {
      g_clear_error(&error);
      ok = false;
      break;
    }
    if (body.size() + read > limit) {
      ok = false;
      break;
    }
    body.append(buffer, read);
    if (read < sizeof buffer) break;
  }
  g_object_unref(stream);
  return ok;
}

// Only the page this window shows may call the scheme: it carries no token, so a foreign
// page that got into the view (or a frame in it) must not reach the operations.
bool fromOurPage(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers != nullptr) {
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    if (origin != nullptr && std::strcmp(origin, kAppOrigin) != 0) return false;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string prefix = std::string(kAppOrigin) + "/";
  return shown != nullptr && std::strncmp(shown, prefix.c_str(), prefix.size()) == 0;
}

struct PendingAnswer {
  WebKitURISchemeRequest* request;  // one reference held
  std::shared_ptr<SchemeObserver> observer;
  std::string name;
  std::string answer;
};

gboolean deliverAnswer(gpointer data) {
  std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  respond(pending->request, 200, "application/json; charset=utf-8", pending->answer);
  g_object_unref(pending->request);
  if (pending->observer->onCallAnswered) {
    pending->observer->onCallAnswered(pending->name, pending->answer);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

AppScheme::AppScheme(api::Dispatcher* dispatcher, const transport::AssetTable& assets)
    : state_(std::make_shared<State>(State{dispatcher, &assets})) {}

void AppScheme::install(WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  // The state is shared with every call in flight; the context keeps its own reference.
  auto* held = new std::shared_ptr<State>(state_);
  webkit_web_context_register_uri_scheme(
      context, "app", &AppScheme::onRequest, held,
      [](gpointer p) { delete static_cast<std::shared_ptr<State>*>(p); });
}

void AppScheme::setDispatcher(api::Dispatcher* dispatcher) {
  state_->dispatcher = dispatcher;
  state_->holding = false;
  std::vector<HeldCall> held;
  held.swap(state_->held);
  for (HeldCall& h : held) {
    call(state_, h.request, std::move(h.name), std::move(h.body));
    g_object_unref(h.request);
  }
}

void AppScheme::call(const std::shared_ptr<State>& state, WebKitURISchemeRequest* request,
                     std::string name, std::string body) {
  if (state->dispatcher == nullptr) {
    refuse(request, 503, kServiceUnavailable);
    return;
  }
  g_object_ref(request);
  auto* pending = new PendingAnswer{request, state->observer, name, {}};
  try {
    state->dispatcher->handleAsync(std::move(name), std::move(body), [pending](std::string answer) {
      pending->answer = std::move(answer);
      // Back to the GTK thread: WebKit objects are only touched there.
      g_main_context_invoke(nullptr, deliverAnswer, pending);
    });
  } catch (...) {
    // The dispatcher promises not to throw; if it does, `done` never runs.
    pending->answer = transport::transportErrorJson(500, transport::kInternalErrorMessage);
    deliverAnswer(pending);
  }
}

void AppScheme::onRequest(WebKitURISchemeRequest* request, gpointer data) {
  const std::shared_ptr<State> state = *static_cast<std::shared_ptr<State>*>(data);
  const char* rawPath = webkit_uri_scheme_request_get_path(request);
  const std::string path = rawPath && *rawPath ? rawPath : "/";
  const char* rawMethod = webkit_uri_scheme_request_get_http_method(request);
  const std::string method = rawMethod ? rawMethod : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string host = std::string(kAppOrigin) + "/";
  if (uri == nullptr || std::strncmp(uri, host.c_str(), host.size()) != 0) {
    refuse(request, 404, transport::kNotFoundMessage);
    return;
  }

  if (path.rfind(kIpcPrefix, 0) == 0) {
    if (state->observer->record) {
      state->observer->callArrivals.push_back(std::chrono::steady_clock::now());
    }
    if (method != "POST") {
      refuse(request, 405, transport::kMethodNotAllowedMessage);
      return;
    }
    if (!fromOurPage(request)) {
      refuse(request, 403, transport::kOriginRefusedMessage);
      return;
    }
    std::string body;
    if (!readBody(request, body, kMaxCallBytes)) {
      refuse(request, 413, transport::bodyTooLargeMessage(kMaxCallBytes));
      return;
    }
    std::string name = path.substr(kIpcPrefix.size());
    if (state->dispatcher == nullptr && state->holding) {
      g_object_ref(request);
      state->held.push_back(HeldCall{request, std::move(name), std::move(body)});
      return;
    }
    call(state, request, std::move(name), std::move(body));
    return;
  }

  if (state->observer->record) {
    state->observer->fileArrivals.push_back(std::chrono::steady_clock::now());
  }
  if (method != "GET" && method != "HEAD") {
    refuse(request, 405, transport::kMethodNotAllowedMessage);
    return;
  }
  const transport::EmbeddedFile* file = state->assets->resolve(path);
  if (file == nullptr) {
    refuse(request, 404, transport::kNotFoundMessage);
    return;
  }
  respond(request, 200, file->mimeType, file->bytes(), /*cacheable=*/true);
}

}  // namespace zelmora::host::gtk
