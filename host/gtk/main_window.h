// The window `main` and its web view, built the same way for the program, its self-test
// and its benchmarks.
// Thread-safety: GTK thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zelmora::host::gtk {

inline constexpr const char* kWindowTitle = "Zelmora";
inline constexpr int kDefaultWidth = 1280, kDefaultHeight = 800;
inline constexpr int kMinWidth = 960, kMinHeight = 640;
inline constexpr const char* kBackground = "#f1f5f9";

struct MainWindow {
  GtkWindow* window;
  WebKitWebView* view;
};

// REQUIRES: gtk initialised. The window is not shown yet.
MainWindow createMainWindow(WebKitWebContext* context);

}  // namespace zelmora::host::gtk
