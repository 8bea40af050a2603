// The window of the Windows program: the system's browser in app mode.
//
// The WebView2 SDK cannot be had on the machine that builds the program, and a host that
// cannot be run where it is built does not ship. Every Windows 10/11 carries Microsoft
// Edge; so the window is Edge (or Google Chrome when Edge is missing) started in app
// mode — a window without the browser's bar — on the program's own loopback server.
//
// What this module owns (one small contract, tested on Linux with Debian's Chromium in
// app mode with the same arguments, host/tests/browser-app-mode, and under Wine with a
// stand-in browser, host/windows/tests/):
//   - finding the browser: ZELMORA_BROWSER when set (a full path; tests, or a shop that
//     wants another browser of the same family), else Edge, else Chrome, in the places
//     their installers use (machine-wide and per user);
//   - its arguments (`appModeArguments`): the address with the access token, its own
//     profile folder inside the data folder (so it is a browser process of its own that
//     lives exactly as long as the window, and keeps nothing in the person's profile),
//     1280x800, no first-run pages;
//   - waiting and ending (browser_window_windows.cpp): the browser's processes run in a
//     job object that ends them when the program ends, however it ends; the program ends
//     when the window is closed (the browser process it started ends; what is left of
//     the browser ends with it).
// The portable half (this header's functions) has no Windows headers, so Linux tests run
// it. Thread-safety: plain functions; BrowserWindow is used from one thread, except
// `close`, which may be called from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::host {

// The program's browser profile lives in <data folder>/navegador/.
inline constexpr const char* kBrowserProfileFolder = "navegador";

inline constexpr const char* kSinNavegador =
    "No se encontró Microsoft Edge ni Google Chrome. Zelmora se abrió en su navegador "
    "predeterminado; mantenga esta ventana abierta mientras lo usa y ciérrela para terminar.";

// Reads an environment variable (empty when unset), so tests can pass their own.
using EnvLookup = std::function<std::string(const std::string& name)>;

// The browsers to try, in order: ZELMORA_BROWSER alone when set; else Edge then Chrome
// under %ProgramFiles(x86)%, %ProgramFiles% and %LOCALAPPDATA%.
std::vector<std::filesystem::path> browserCandidates(const EnvLookup& env);

// The first candidate that exists as a file.
std::optional<std::filesystem::path> findBrowser(const EnvLookup& env);

std::filesystem::path browserProfileDir(const std::filesystem::path& dataDir);

// The browser's arguments for the window (without the program itself).
std::vector<std::string> appModeArguments(const std::string& url, const std::filesystem::path& profileDir);

// One Windows command line from a program and its arguments, quoted so that the
// program's own parsing (CommandLineToArgvW's rules) gives the arguments back as they were.
std::string windowsCommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// A running browser window (Windows only; browser_window_windows.cpp).
class BrowserWindow {
 public:
  // Starts `program` with `arguments` in a new job object. Throws std::runtime_error with
  // a Spanish message when it cannot start.
  static std::unique_ptr<BrowserWindow> open(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments);
  virtual ~BrowserWindow() = default;
  // Returns when the browser process ended (the window was closed) or after `close`;
  // either way no process of the browser is left.
  virtual void wait() = 0;
  // Ends every process of the browser.
  virtual void close() = 0;
};

// Opens `url` in the person's default browser (the fallback without Edge or Chrome).
// False when the system could not.
bool openInDefaultBrowser(const std::string& url);

}  // namespace zelmora::host
