// The desktop window: the platform seam of the host.
//
// One implementation per platform sits beside this header (gtk/ for Linux; windows/,
// where the window is the system's browser in app mode, see windows/browser_window.h). It opens the one window `main` ("Zelmora", 1280x800, minimum
// 960x640, background #f1f5f9), serves the embedded page at app://localhost/, answers
// POST app://localhost/ipc/<name> through the dispatcher without blocking the window,
// and returns when the window closes.
// Needs: a dispatcher (database opened and migrated) that outlives the call; it may be
//   null only for the static-page benchmark. Neither the window nor the page's loading
//   waits for it: the page's calls are held until it is there (see runDesktop).
// Thread-safety: call once, from the main thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "api/dispatcher.h"
#include "transport/asset_table.h"

namespace zelmora::host {

enum class DesktopMode {
  Normal,
  // Opens the window, waits for the page and one operation answered from it, checks the
  // title, size and minimum size, prints the findings and exits (0: all held).
  SelfTest,
  // Prints the time from process start to the page's first paint, then exits.
  BenchStartup,
  // Makes the page call an operation and fetch a small file `benchCalls` times each,
  // prints median and p99 round trips, then exits.
  BenchTransport,
  // Waits until the page shows its first screen (the sales screen of an opened shop, or
  // the static page) and has settled, then prints the proportional set size (PSS) of the
  // whole program — this process and every process it started (WebKit's web and network
  // processes) — and exits.
  BenchMemory,
};

struct DesktopOptions {
  DesktopMode mode = DesktopMode::Normal;
  // The data folder (Windows: the browser's profile folder lives in it).
  std::filesystem::path dataDir;
  // Benchmark baseline: show a static page from memory, without the core.
  bool staticPage = false;
  // The page's kept theme (the client store's, read before the core opens it): the start
  // screen is drawn in its colours. Empty: the default theme.
  std::string theme;
  int benchCalls = 10000;
  std::string benchOperation = "store.get";
  std::string benchBody = R"({"args":["optica_theme"]})";
  std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
  // The same instant on the wall clock, to place the page's own paint timing.
  std::chrono::system_clock::time_point processStartWall = std::chrono::system_clock::now();
};

// Exit code of the program when there is no display to open the window on (scripts/run
// then falls back to `zelmora serve`).
inline constexpr int kNoDisplayExitCode = 3;

// True when a display is named in the environment (Windows: always).
bool desktopAvailable();

// First thing in main. On Windows: replaces the arguments by their UTF-8 form (the C
// runtime hands them over in the system's ANSI code page, which cannot hold every name
// of a folder) and sets the console's output to UTF-8. Elsewhere: nothing.
void prepareProcess(int& argc, char**& argv);

// Exit code of the program when the core could not start.
inline constexpr int kCoreFailedExitCode = 1;

// Opens the core on a thread of its own: runs there once and returns the dispatcher (null
// only for the static-page benchmark) or throws the reason the program cannot start. It
// may call `upgrading`, from that thread, when the shop database is being brought up to
// date (seconds on a large shop).
using CoreOpener = std::function<api::Dispatcher*(const std::function<void()>& upgrading)>;

// Returns the process exit code. `openCore` starts on its own thread at once, before the
// display is opened. The window is shown at once with a start screen saying what is
// happening ("Abriendo la óptica…", "Actualizando la base de datos…", after a moment);
// the page loads behind it at once, its calls held, and is shown when the core is ready. When the core cannot start, `reportFailure` gets the reason
// at once (the program writes it to stderr) and the window shows it under "No se pudo
// iniciar" with a "Cerrar" button; closing it returns kCoreFailedExitCode (the
// benchmarks return it at once; the self-test checks the screen and presses the button).
// Without a display: a core that cannot start is reported first (kCoreFailedExitCode),
// otherwise kNoDisplayExitCode. Closing the window while the core opens waits for the
// opening to end (a migration is never cut short) before returning.
int runDesktop(const CoreOpener& openCore, const transport::AssetTable& assets,
               const DesktopOptions& options,
               const std::function<void(const std::string& reason)>& reportFailure);
}  // namespace zelmora::host
