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
  // "Avisar por WhatsApp" of a ready lab order: the one outside address the page links
  // to, handed to the system (the browser or the WhatsApp program), never shown here.
  constexpr const char* kWhatsApp = "https://wa.me/";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && uri != nullptr &&
      std::strncmp(uri, kWhatsApp, std::strlen(kWhatsApp)) == 0) {
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !ours) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkLabel* newLabel(const char* text) {
  GtkWidget* label = gtk_label_new(text);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
  return GTK_LABEL(label);
}

// The start screen: centred, in the page's colours, so the switch to the page does not
// flash. Built once; the states only change what is visible and the texts.
void buildStartScreen(MainWindow& main) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_name(box, "start");
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  main.spinner = GTK_SPINNER(gtk_spinner_new());
  gtk_widget_set_size_request(GTK_WIDGET(main.spinner), 32, 32);
  main.title = newLabel(kTextFailureTitle);
  gtk_widget_set_name(GTK_WIDGET(main.title), "start-title");
  main.text = newLabel(kTextOpening);
  gtk_widget_set_name(GTK_WIDGET(main.text), "start-text");
  main.close = GTK_BUTTON(gtk_button_new_with_label(kTextClose));
  gtk_widget_set_halign(GTK_WIDGET(main.close), GTK_ALIGN_CENTER);
  g_signal_connect_swapped(main.close, "clicked", G_CALLBACK(gtk_widget_destroy), main.window);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(main.spinner), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(main.title), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(main.text), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(main.close), FALSE, FALSE, 0);
  // Nothing but the background until revealStartText (a quick start shows no text that
  // flashes, and draws no spinner while the page is being started); the title and the
  // button only for a failure.
  for (GtkWidget* w : {GTK_WIDGET(main.spinner), GTK_WIDGET(main.title), GTK_WIDGET(main.text),
                       GTK_WIDGET(main.close)}) {
    gtk_widget_set_no_show_all(w, TRUE);
  }
  gtk_widget_show(box);
  main.start = box;
}

}  // namespace

StartColours startColours(std::string_view theme) {
  if (theme == "clasico") return {"#f5f0e6", "#3d3d52", "#1a1a2e"};
  if (theme == "noche") return {"#16161f", "#c4bfb5", "#f0ebe1"};
  return {"#f1f5f9", "#475569", "#1e293b"};
}

void showStartText(MainWindow& main, const char* text) {
  gtk_label_set_text(main.text, text);
}

void revealStartText(MainWindow& main) {
  gtk_spinner_start(main.spinner);
  gtk_widget_show(GTK_WIDGET(main.spinner));
  gtk_widget_show(GTK_WIDGET(main.text));
}

void showPage(MainWindow& main) {
  gtk_spinner_stop(main.spinner);
  gtk_stack_set_visible_child_name(main.stack, "page");
}

void showStartFailure(MainWindow& main, const std::string& reason) {
  gtk_spinner_stop(main.spinner);
  gtk_widget_hide(GTK_WIDGET(main.spinner));
  gtk_label_set_text(main.text, reason.c_str());
  gtk_widget_show(GTK_WIDGET(main.text));
  gtk_widget_show(GTK_WIDGET(main.title));
  gtk_widget_show(GTK_WIDGET(main.close));
  // The reason can be copied into a report; the focus goes to the button, not the text
  // (a focused selectable label shows its text selected).
  gtk_label_set_selectable(main.text, TRUE);
  gtk_stack_set_visible_child_name(main.stack, "start");
  gtk_widget_grab_focus(GTK_WIDGET(main.close));
}

MainWindow createMainWindow(WebKitWebContext* context, std::string_view theme) {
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

  // The page's background in its theme, so nothing flashes before it paints.
  const StartColours colours = startColours(theme);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("window#main { background-color: ") + colours.background + "; }" +
                           "#start { color: " + colours.text + "; font-size: 15px; }" +
                           "#start-title { color: " + colours.title + "; font-size: 20px; font-weight: bold; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  GdkRGBA background;
  gdk_rgba_parse(&background, colours.background);
  webkit_web_view_set_background_color(view, &background);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  MainWindow main{GTK_WINDOW(window), view};
  buildStartScreen(main);
  main.stack = GTK_STACK(gtk_stack_new());
  gtk_stack_set_transition_type(main.stack, GTK_STACK_TRANSITION_TYPE_NONE);
  gtk_stack_add_named(main.stack, main.start, "start");
  gtk_stack_add_named(main.stack, GTK_WIDGET(view), "page");
  gtk_widget_show(GTK_WIDGET(view));
  gtk_stack_set_visible_child_name(main.stack, "start");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main.stack));
  return main;
}

}  // namespace zelmora::host::gtk
