// Printing from the page: `window.print()` in the web view opens the system's print
// dialog (which can also save to PDF), preset to the paper the page asked for.
//
// The page states its paper on the root element as data-print-paper="<w>x<h>x<margin>"
// in millimetres (A5 is 148x210; a receipt roll 80 wide and as long as its content).
// The web view lays pages out on the print dialog's paper, not on CSS @page, so the
// paper is read from the page and set on the print operation before the dialog opens.
// Without a readable paper the dialog opens with the system's defaults.
// Thread-safety: GTK thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zelmora::host::gtk {

struct PaperMm {
  double width = 0, height = 0, margin = 0;
};

// "148x210x10" -> {148, 210, 10}; anything else, or sizes no printer takes, -> none.
std::optional<PaperMm> parsePrintPaper(const std::string& text);

// A page setup (portrait, the paper and the margins); the caller owns the reference.
GtkPageSetup* pageSetupFor(const PaperMm& paper);

struct Printing {
  GtkWindow* parent = nullptr;
  // When set (self-test), called with the page setup instead of opening the dialog.
  std::function<void(GtkPageSetup* setup)> instead;
  WebKitPrintOperation* last = nullptr;  // kept until the next print or the end
  ~Printing();
};

// REQUIRES: `printing` outlives the view.
void connectPrinting(WebKitWebView* view, Printing* printing);

}  // namespace zelmora::host::gtk
