#include "host/gtk/main_window.h"

#include <cstring>
#include <string>

#include "host/gtk/downloads.h"

namespace zelmora::host::gtk {
namespace {

// The window shows only the page of this program: any other address (a link, a redirect)
// is refused, because the page's scheme answers operations without a token.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A blob: link of the page is a file it hands over for saving (host/gtk/downloads.h).
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isPageBlobUri(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  const bool ours = uri != nullptr && (std::strncmp(uri, "app://localhost/", 16) == 0 ||
                                       std::strcmp(uri, "about:blank") == 0);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !ours) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

MainWindow createMainWindow(WebKitWebContext* context) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "main");
  gtk_window_set_role(GTK_WINDOW(window), "main");
  gtk_window_set_title(GTK_WINDOW(window), kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  // Same colour as the page's default background, so nothing flashes before it paints.
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("window#main { background-color: ") + kBackground + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  GdkRGBA background;
  gdk_rgba_parse(&background, kBackground);
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  return {GTK_WINDOW(window), view};
}

}  // namespace zelmora::host::gtk
