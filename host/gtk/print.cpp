// Print requests: (page) window.print() -> "print" signal, default dialog stopped ->
// read data-print-paper -> a print operation preset with that paper -> system dialog.
#include "host/gtk/print.h"

#include <cstdlib>

namespace zelmora::host::gtk {
namespace {

// The fallback makes a missing attribute arrive as an empty string, which parsePrintPaper turns
// into no paper.
constexpr const char* kReadPaper = "document.documentElement.dataset.printPaper || ''";

// Moves `p` past the number only on success, so the caller can check the separator at `p` next.
// strtod leaving `end` at `p` means no number was there.
bool readNumber(const char*& p, double& out) {
  char* end = nullptr;
  out = std::strtod(p, &end);
  if (end == p) return false;
  p = end;
  return true;
}

// The page setup belongs to this function and is released at the end, so an `instead` callback
// that keeps it must take its own reference. Without a paper it is null, and the operation keeps
// its default setup.
void runPrint(WebKitWebView* view, Printing* printing, const std::optional<PaperMm>& paper) {
  GtkPageSetup* setup = paper ? pageSetupFor(*paper) : nullptr;
  if (printing->instead) {
    printing->instead(setup);
  } else {
    if (printing->last) g_object_unref(printing->last);
    printing->last = webkit_print_operation_new(view);
    if (setup) webkit_print_operation_set_page_setup(printing->last, setup);
    webkit_print_operation_run_dialog(printing->last, printing->parent);
  }
  if (setup) g_object_unref(setup);
}

// A failed script or a non-string result leaves `text` empty, so printing still goes ahead, just
// without a preset paper.
void onPaperRead(GObject* object, GAsyncResult* result, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(object);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  std::string text;
  if (value != nullptr) {
    if (jsc_value_is_string(value)) {
      char* s = jsc_value_to_string(value);
      text = s ? s : "";
      g_free(s);
    }
    g_object_unref(value);
  }
  g_clear_error(&error);
  runPrint(view, static_cast<Printing*>(data), parsePrintPaper(text));
}

gboolean onPrint(WebKitWebView* view, WebKitPrintOperation*, gpointer data) {
  // The paper is on the page; reading it is asynchronous, so the default dialog is
  // stopped here and ours opens as soon as the answer comes.
  webkit_web_view_evaluate_javascript(view, kReadPaper, -1, nullptr, nullptr, nullptr, onPaperRead,
                                      data);
  return TRUE;
}

}  // namespace

std::optional<PaperMm> parsePrintPaper(const std::string& text) {
  PaperMm paper;
  const char* p = text.c_str();
  // The order matters: each *p++ steps over a separator only after a number was read, and a
  // terminator there ends the chain before anything beyond it is read. "80x200" stops at the
  // second 'x' check; "80x200x5" passes, and the last test rejects trailing text.
  if (!readNumber(p, paper.width) || *p++ != 'x' || !readNumber(p, paper.height) || *p++ != 'x' ||
      !readNumber(p, paper.margin) || *p != '\0') {
    return std::nullopt;
  }
  // Margins must leave some printable area: on 80 mm wide paper a margin of 39 passes, while 40
  // fails because 80 < 80 is false. NaN and infinity fail these comparisons too.
  const bool sane = paper.width >= 20 && paper.width <= 500 && paper.height >= 20 &&
                    paper.height <= 5000 && paper.margin >= 0 && paper.margin * 2 < paper.width &&
                    paper.margin * 2 < paper.height;
  if (!sane) return std::nullopt;
  return paper;
}

GtkPageSetup* pageSetupFor(const PaperMm& paper) {
  GtkPageSetup* setup = gtk_page_setup_new();
  // A5 by its standard name, so the printer's own A5 tray and margins are chosen.
  GtkPaperSize* size = paper.width == 148 && paper.height == 210
                           ? gtk_paper_size_new(GTK_PAPER_NAME_A5)
                           : gtk_paper_size_new_custom("zelmora-rollo", "Rollo", paper.width,
                                                       paper.height, GTK_UNIT_MM);
  gtk_page_setup_set_paper_size(setup, size);
  // The setup holds its own copy of the size, so this one can be freed here.
  gtk_paper_size_free(size);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup, paper.margin, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, paper.margin, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, paper.margin, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, paper.margin, GTK_UNIT_MM);
  return setup;
}

Printing::~Printing() {
  if (last) g_object_unref(last);
}

void connectPrinting(WebKitWebView* view, Printing* printing) {
  // The raw pointer is handed on to onPaperRead, which runs after onPrint has returned, so it must
  // still be valid then.
  g_signal_connect(view, "print", G_CALLBACK(onPrint), printing);
}

}  // namespace zelmora::host::gtk
