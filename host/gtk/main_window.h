// The window `main` and its web view, built the same way for the program, its self-test
// and its benchmarks.
//
// The window can be shown before the core is open: it then shows the start screen (a
// spinner and a line saying what is happening) in place of the page. States:
//   start    the background only; revealStartText (once the start takes long enough to
//            be noticed): spinner and text ("Abriendo la óptica…", ...), which
//            showStartText changes
//   page     showPage: the web view (once the core is ready; before the page is loaded)
//   failure  showStartFailure: "No se pudo iniciar", the reason and a "Cerrar" button that
//            closes the window (the program then ends with its failure status)
// Thread-safety: GTK thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace zelmora::host::gtk {

inline constexpr const char* kWindowTitle = "Zelmora";
inline constexpr int kDefaultWidth = 1280, kDefaultHeight = 800;
inline constexpr int kMinWidth = 960, kMinHeight = 640;

// The start screen's colours in the page's kept theme (its --parchment, --ink-secondary
// and --ink in ui/src/styles/themes.css), so that a shop on the dark theme does not sit
// in front of a light screen while it opens, and the page takes over without a flash.
struct StartColours {
  const char* background;
  const char* text;
  const char* title;
};
// "liso", "clasico" or "noche"; anything else (none kept, an unknown name) reads as "liso",
// as the page reads it.
StartColours startColours(std::string_view theme);

// What the start screen says. The texts are the program's own (the page uses the same).
inline constexpr const char* kTextOpening = "Abriendo la óptica…";
inline constexpr const char* kTextUpgrading = "Actualizando la base de datos…";
inline constexpr const char* kTextFailureTitle = "No se pudo iniciar";
inline constexpr const char* kTextClose = "Cerrar";

struct MainWindow {
  GtkWindow* window;
  WebKitWebView* view;
  GtkStack* stack = nullptr;      // "start" or "page"
  GtkWidget* start = nullptr;     // the start screen
  GtkSpinner* spinner = nullptr;
  GtkLabel* title = nullptr;      // the failure's title (hidden until then)
  GtkLabel* text = nullptr;       // what is happening, or the failure's reason
  GtkButton* close = nullptr;     // hidden until a failure
};

// REQUIRES: gtk initialised. The window is not shown yet; once shown it shows the start
// screen (kTextOpening once revealed).
MainWindow createMainWindow(WebKitWebContext* context, std::string_view theme = {});

void showStartText(MainWindow& main, const char* text);
void revealStartText(MainWindow& main);
void showPage(MainWindow& main);
void showStartFailure(MainWindow& main, const std::string& reason);

}  // namespace zelmora::host::gtk
