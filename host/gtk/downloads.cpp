/*
 * Turns the web context's downloads into files on disk. Each download that starts gets its own
 * pair of handlers: one picks a free path and sets it as the destination, the other reports a
 * failure on stderr. The handlers share no state, so everything they need comes from the signal's
 * arguments and the file system.
 */
#include "host/gtk/downloads.h"

#include <cstring>
#include <iostream>
#include <string>

namespace zelmora::host::gtk {
namespace {

std::string downloadsFolder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir != nullptr ? dir : g_get_home_dir();
}

// "name.csv" -> "name (2).csv", ...
std::string freePath(const std::string& dir, const std::string& name) {
  // Only the last dot splits the name, so "a.tar.gz" becomes "a.tar (2).gz". A leading dot counts
  // as part of the stem, giving ".env (2)".
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  std::string path = dir + G_DIR_SEPARATOR_S + name;
  // The plain name is tried first; with "ventas.csv" and "ventas (2).csv" present, the loop stops
  // at "ventas (3).csv".
  for (int n = 2; g_file_test(path.c_str(), G_FILE_TEST_EXISTS); ++n) {
    path = dir + G_DIR_SEPARATOR_S + stem + " (" + std::to_string(n) + ")" + ext;
  }
  return path;
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
  // Only the base name of what the page suggests: never a path of its choosing.
  gchar* base =
      g_path_get_basename(suggested != nullptr && *suggested != '\0' ? suggested : "zelmora");
  std::string name = base;
  g_free(base);
  if (name == "." || name == G_DIR_SEPARATOR_S) name = "zelmora";
  const std::string dir = downloadsFolder();
  g_mkdir_with_parents(dir.c_str(), 0755);
  const std::string path = freePath(dir, name);
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri != nullptr) {
    webkit_download_set_destination(download, uri);
    g_free(uri);
  }
  return TRUE;
}

void onFailed(WebKitDownload*, GError* error, gpointer) {
  std::cerr << "Zelmora: no se pudo guardar el archivo: " << (error ? error->message : "")
            << std::endl;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), nullptr);
}

}  // namespace

bool isPageBlobUri(const char* uri) {
  // 21 is the length of the whole prefix, including the slash that ends the host, so a longer host
  // name beginning with "localhost" does not match.
  return uri != nullptr && std::strncmp(uri, "blob:app://localhost/", 21) == 0;
}

void handleDownloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

}  // namespace zelmora::host::gtk
