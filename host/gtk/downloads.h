// Files the page hands over for saving (CSV exports, copies of the database): the page
// makes them as blob: links of its own origin with a download name, as in a browser,
// and the window writes them to the user's downloads folder (XDG "Descargas"; the home
// folder when none is configured) under that name, adding " (2)", " (3)"... instead of
// overwriting a file that exists.
// Thread-safety: GTK thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace zelmora::host::gtk {

// True for a blob: address made by the page itself (what a download link points at).
bool isPageBlobUri(const char* uri);

// Connects the downloads of `context` to the downloads folder.
void handleDownloads(WebKitWebContext* context);

}  // namespace zelmora::host::gtk
