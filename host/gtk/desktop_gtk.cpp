// Lifecycle of the desktop run:
//   opening  the core's thread starts first and opens the core meanwhile;
//   init     gtk_init_check; no display ends here with a message (after the core's
//            opening ended: a core that cannot start is the reason given);
//   building web context with the app:// scheme, window `main`, shown at once on its
//            start screen ("Abriendo la óptica…"; "Actualizando la base de datos…" when the
//            core says it upgrades the database); the page starts loading behind it, its
//            calls held by the scheme;
//   ready    the core's thread tells the main loop: the held calls go to the core and the
//            page is shown, or the failure is shown (reason and "Cerrar");
//   running  page loading / loaded; operations answered as they come;
//   closing  window destroyed -> main loop quits -> the core's thread is joined ->
//            function returns.
// The self-test and the benchmarks ride on the same run: they watch the page load and
// the answers, act on the window, print what they found and close it.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "host/desktop.h"
#include "host/gtk/app_scheme.h"
#include "host/gtk/downloads.h"
#include "host/gtk/main_window.h"
#include "host/gtk/print.h"

namespace zelmora::host {
namespace {

using Clock = std::chrono::steady_clock;
using gtk::MainWindow;

constexpr const char* kStartUri = "app://localhost/";
// Benchmark baseline: the same window with a page that needs nothing from the core.
constexpr const char* kStaticPage =
    "<!doctype html><html lang=\"es\"><head><meta charset=\"utf-8\"><title>Zelmora</title></head>"
    "<body style=\"background:#f1f5f9\"><h1>Cargando…</h1></body></html>";
constexpr const char* kBenchPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Zelmora</title></head><body></body></html>";

// How long the start screen shows only the background before it says what is happening.
constexpr guint kRevealStartTextMs = 400;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Run;

// The core opening on its own thread, and what the main loop learns of it. The thread
// writes under the mutex and wakes the main loop with an idle source; only the main
// loop reads `run`.
struct CoreOpening {
  std::mutex mu;
  bool ended = false;
  api::Dispatcher* dispatcher = nullptr;
  std::optional<std::string> failure;
  Run* run = nullptr;
  std::thread thread;

  void start(const CoreOpener& open);
  void join() {
    if (thread.joinable()) thread.join();
    // Wake-ups never dispatched (no main loop ran, or it ended first) go with this object.
    while (g_source_remove_by_user_data(this)) {
    }
  }
};

struct Run {
  DesktopOptions options;
  std::function<void(const std::string&)> reportFailure;
  CoreOpening* core = nullptr;
  bool coreEnded = false, startFailed = false;
  bool startDrawn = false;     // the start screen reached the display while the core opened
  std::string startDrawnText;  // what it said when last drawn before the core was ready
  double coreReadyMs = 0;
  MainWindow main{};
  gtk::AppScheme* scheme = nullptr;
  int exitCode = 0;
  bool loaded = false;
  int answered = 0;
  std::string firstAnswerName, firstAnswer;
  bool probing = false;
  double loadedMs = 0, firstAnswerMs = 0;
  std::vector<std::string> failures;
  guint watchdog = 0;
  bool finished = false;
  gtk::Printing printing;
  guint printWait = 0;

  void finish(int code) {
    if (finished) return;
    finished = true;
    exitCode = code;
    gtk_widget_destroy(GTK_WIDGET(main.window));
  }
  void check(bool ok, const std::string& what) {
    std::cout << "self-test: " << (ok ? "ok   " : "FAIL ") << what << std::endl;
    if (!ok) failures.push_back(what);
  }
};

// ---- self-test -------------------------------------------------------------------------

struct ResizeStep {
  Run* run;
  int requestW, requestH, expectW, expectH;
  int polls = 0;
  void (*next)(Run*);
};

std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

gboolean pollResize(gpointer data) {
  auto* step = static_cast<ResizeStep*>(data);
  int w = 0, h = 0;
  gtk_window_get_size(step->run->main.window, &w, &h);
  // The X server answers a resize with a configure event; give it up to 3 s.
  if ((w != step->expectW || h != step->expectH) && ++step->polls < 60) return G_SOURCE_CONTINUE;
  step->run->check(w == step->expectW && h == step->expectH,
                   "resize to " + sizeText(step->requestW, step->requestH) + " gives " +
                       sizeText(w, h) + " (expected " + sizeText(step->expectW, step->expectH) +
                       ")");
  auto next = step->next;
  Run* run = step->run;
  delete step;
  next(run);
  return G_SOURCE_REMOVE;
}

void resizeThen(Run* run, int w, int h, int expectW, int expectH, void (*next)(Run*)) {
  gtk_window_resize(run->main.window, w, h);
  g_timeout_add(50, pollResize, new ResizeStep{run, w, h, expectW, expectH, 0, next});
}

void selfTestDone(Run* run) {
  std::cout << "self-test: page from " << kStartUri << " loaded in " << static_cast<int>(run->loadedMs)
            << " ms; first operation answered in " << static_cast<int>(run->firstAnswerMs) << " ms"
            << std::endl;
  std::cout << "self-test: " << (run->failures.empty() ? "PASSED" : "FAILED") << std::endl;
  run->finish(run->failures.empty() ? 0 : 1);
}

// window.print() from the page reaches the print handler with the paper the page named.
void printChecked(Run* run, const std::string& found) {
  if (run->printWait) g_source_remove(run->printWait);
  run->printWait = 0;
  run->printing.instead = nullptr;
  run->check(found == "80x150 mm, margin 3 mm", "window.print() opens printing on the page's paper: " + found);
  selfTestDone(run);
}

void checkPrinting(Run* run) {
  run->printing.instead = [run](GtkPageSetup* setup) {
    std::string found = "no paper";
    if (setup != nullptr) {
      char text[96];
      std::snprintf(text, sizeof text, "%gx%g mm, margin %g mm",
                    gtk_page_setup_get_paper_width(setup, GTK_UNIT_MM),
                    gtk_page_setup_get_paper_height(setup, GTK_UNIT_MM),
                    gtk_page_setup_get_top_margin(setup, GTK_UNIT_MM));
      found = text;
    }
    printChecked(run, found);
  };
  run->printWait = g_timeout_add_seconds(10, [](gpointer data) -> gboolean {
    auto* r = static_cast<Run*>(data);
    r->printWait = 0;
    printChecked(r, "no print request within 10 s");
    return G_SOURCE_REMOVE;
  }, run);
  webkit_web_view_evaluate_javascript(
      run->main.view,
      "document.documentElement.dataset.printPaper = '80x150x3'; window.print(); 'ok'", -1,
      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void onPageText(GObject* object, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<Run*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
  if (value != nullptr) {
    char* text = jsc_value_to_string(value);
    std::string shown = text ? text : "";
    g_free(text);
    g_object_unref(value);
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    if (shown.size() > 300) shown = shown.substr(0, 300) + "…";
    std::cout << "self-test: page shows: " << shown << std::endl;
  } else {
    run->check(false, std::string("page text readable: ") + (error ? error->message : "?"));
    g_clear_error(&error);
  }
  checkPrinting(run);
}

void readPageText(Run* run) {
  webkit_web_view_evaluate_javascript(run->main.view, "document.body ? document.body.innerText : ''",
                                      -1, nullptr, nullptr, nullptr, onPageText, run);
}

void startSelfTestChecks(Run* run) {
  run->probing = true;
  run->check(true, "page loaded from " + std::string(kStartUri));
  run->check(run->answered >= 1, "operation '" + run->firstAnswerName + "' answered: " +
                                     run->firstAnswer.substr(0, 200));
  const char* title = gtk_window_get_title(run->main.window);
  run->check(title && std::string(title) == gtk::kWindowTitle,
             std::string("title is \"") + (title ? title : "") + "\"");
  const char* name = gtk_widget_get_name(GTK_WIDGET(run->main.window));
  run->check(name && std::string(name) == "main", "window is named main");
  int w = 0, h = 0;
  gtk_window_get_size(run->main.window, &w, &h);
  run->check(w == gtk::kDefaultWidth && h == gtk::kDefaultHeight, "initial size " + sizeText(w, h));
  // The page's background in the kept theme, so nothing flashes before it paints.
  GdkRGBA bg;
  GdkRGBA expected;
  const char* themed = gtk::startColours(run->options.theme).background;
  webkit_web_view_get_background_color(run->main.view, &bg);
  auto byte = [](double c) { return static_cast<int>(c * 255 + 0.5); };
  run->check(gdk_rgba_parse(&expected, themed) && byte(bg.red) == byte(expected.red) &&
                 byte(bg.green) == byte(expected.green) && byte(bg.blue) == byte(expected.blue) &&
                 bg.alpha == 1.0,
             std::string("web view background ") + themed);
  // A size above the minimum is taken as asked (so the next step proves the hints, not a
  // window that ignores resizing); one below it stops at the minimum.
  resizeThen(run, 1000, 700, 1000, 700, [](Run* r) {
    resizeThen(r, 800, 500, gtk::kMinWidth, gtk::kMinHeight, readPageText);
  });
}

void maybeStartSelfTest(Run* run) {
  if (!run->probing && run->loaded && run->answered >= 1) startSelfTestChecks(run);
}

// ---- benchmarks ------------------------------------------------------------------------

void onFirstPaint(GObject* object, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<Run*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
  double paintEpochMs = 0;
  std::string detail;
  if (value != nullptr) {
    char* text = jsc_value_to_string(value);
    if (text != nullptr) {
      char* rest = nullptr;
      paintEpochMs = std::strtod(text, &rest);
      detail = rest != nullptr ? rest : "";
      g_free(text);
    }
    g_object_unref(value);
  }
  g_clear_error(&error);
  const double startEpochMs = std::chrono::duration<double, std::milli>(
                                  run->options.processStartWall.time_since_epoch())
                                  .count();
  if (paintEpochMs > startEpochMs) {
    std::cout << "first-paint-ms " << paintEpochMs - startEpochMs << " (paint timing)" << std::endl;
  } else {
    std::cout << "first-paint-ms " << msSince(run->options.processStart) << " (frame after load)"
              << std::endl;
  }
  std::cout << "load-finished-ms " << run->loadedMs << std::endl;
  if (!detail.empty()) std::cout << "paint-detail" << detail << std::endl;
  run->finish(0);
}

// The process start on the wall clock (ms since the epoch), as the page's `start`.
GVariant* startArgument(Run* run) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  const double startEpochMs =
      std::chrono::duration<double, std::milli>(run->options.processStartWall.time_since_epoch()).count();
  g_variant_builder_add(&args, "{sv}", "start", g_variant_new_double(startEpochMs));
  return g_variant_builder_end(&args);
}

void waitForFirstPaint(Run* run) {
  // The page's own paint timing when WebKit records it; otherwise two animation frames
  // after the load, when the first frame has surely been drawn.
  webkit_web_view_call_async_javascript_function(
      run->main.view,
      "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));\n"
      "const e = performance.getEntriesByName('first-contentful-paint')[0] ||\n"
      "          performance.getEntriesByName('first-paint')[0];\n"
      // What the first paint waited for, in ms from the page's time origin: the page's own
      // answer, parsing, each file fetched (scripts, styles, fonts) and the paint itself.
      "const n = performance.getEntriesByType('navigation')[0];\n"
      "const r = (x) => Math.round(x * 10) / 10;\n"
      "const detail = {originAfterStart: r(performance.timeOrigin - start), paint: e ? r(e.startTime) : null,\n"
      "  response: n ? r(n.responseEnd) : null, interactive: n ? r(n.domInteractive) : null,\n"
      "  contentLoaded: n ? r(n.domContentLoadedEventEnd) : null,\n"
      "  files: performance.getEntriesByType('resource').map(f => [f.name.replace(location.origin, ''),\n"
      "    r(f.startTime), r(f.responseEnd)])};\n"
      "return String(e ? performance.timeOrigin + e.startTime : 0) + ' ' + JSON.stringify(detail);",
      -1, startArgument(run), nullptr, nullptr, nullptr, onFirstPaint, run);
}

struct Stats {
  double median = 0, p99 = 0;
  std::size_t samples = 0;
};

Stats intervals(const std::vector<Clock::time_point>& arrivals) {
  std::vector<double> us;
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    us.push_back(std::chrono::duration<double, std::micro>(arrivals[i] - arrivals[i - 1]).count());
  }
  Stats s;
  s.samples = us.size();
  if (us.empty()) return s;
  std::sort(us.begin(), us.end());
  s.median = us[us.size() / 2];
  s.p99 = us[std::min(us.size() - 1, static_cast<std::size_t>(us.size() * 0.99))];
  return s;
}

void onTransportDone(GObject* object, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<Run*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
  if (value == nullptr) {
    std::cerr << "bench: " << (error ? error->message : "?") << std::endl;
    g_clear_error(&error);
    run->finish(1);
    return;
  }
  char* text = jsc_value_to_string(value);
  std::cout << "bench-desktop page: " << (text ? text : "") << std::endl;
  g_free(text);
  g_object_unref(value);
  auto& observer = run->scheme->observer();
  observer.record = false;
  const Stats call = intervals(observer.callArrivals), file = intervals(observer.fileArrivals);
  std::printf("bench-desktop call  %s: median %.1f us, p99 %.1f us (%zu samples)\n",
              run->options.benchOperation.c_str(), call.median, call.p99, call.samples);
  std::printf("bench-desktop file  /favicon.svg: median %.1f us, p99 %.1f us (%zu samples)\n",
              file.median, file.p99, file.samples);
  std::printf("bench-desktop ratio call/file: median %.2f, p99 %.2f\n",
              file.median > 0 ? call.median / file.median : 0.0,
              file.p99 > 0 ? call.p99 / file.p99 : 0.0);
  std::fflush(stdout);
  run->finish(0);
}

void runTransportBench(Run* run) {
  run->scheme->observer().record = true;
  // Calls and file fetches one after another, as a screen's awaited calls go; the host
  // timestamps each arrival, so every interval is one full round trip.
  const std::string body =
      "const ops = [];\n"
      "const t0 = performance.now();\n"
      "for (let i = 0; i < n; i++) {\n"
      "  const r = await fetch('/ipc/' + op, {method: 'POST', headers: {'Content-Type':"
      " 'application/json'}, body: payload});\n"
      "  await r.text();\n"
      "}\n"
      "const t1 = performance.now();\n"
      "for (let i = 0; i < n; i++) {\n"
      "  const r = await fetch('/favicon.svg', {cache: 'no-store'});\n"
      "  await r.arrayBuffer();\n"
      "}\n"
      "const t2 = performance.now();\n"
      "return JSON.stringify({calls: n, callsMs: t1 - t0, filesMs: t2 - t1});\n";
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "n", g_variant_new_int32(run->options.benchCalls));
  g_variant_builder_add(&args, "{sv}", "op", g_variant_new_string(run->options.benchOperation.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(run->options.benchBody.c_str()));
  webkit_web_view_call_async_javascript_function(run->main.view, body.c_str(), -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr,
                                                 nullptr, onTransportDone, run);
}

// Memory: the proportional set size of this process and all its descendants, so shared
// pages (libraries, the web process's shared memory with this one) count once in total.
struct ProcessMemory {
  int pid;
  std::string name;
  long pssKb, anonKb, fileKb, shmemKb;  // PSS and its anonymous / file / shared parts
};

std::vector<ProcessMemory> programMemory() {
  std::map<int, int> parentOf;
  std::map<int, std::string> nameOf;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
      const auto close = line.rfind(')');
      const auto open = line.find('(');
      if (close == std::string::npos || open == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      int ppid = 0;
      rest >> state >> ppid;
      parentOf[pid] = ppid;
      nameOf[pid] = line.substr(open + 1, close - open - 1);
    }
    closedir(proc);
  }
  auto descends = [&](int pid) {
    for (int p = pid, hops = 0; p > 1 && hops < 64; p = parentOf.count(p) ? parentOf[p] : 0, ++hops) {
      if (p == static_cast<int>(getpid())) return true;
    }
    return false;
  };
  std::vector<ProcessMemory> found;
  for (const auto& [pid, ppid] : parentOf) {
    if (!descends(pid)) continue;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    ProcessMemory m{pid, nameOf[pid], 0, 0, 0, 0};
    std::string key;
    long kb = 0;
    while (rollup >> key) {
      if (key == "Pss:" && rollup >> kb) m.pssKb = kb;
      if (key == "Pss_Anon:" && rollup >> kb) m.anonKb = kb;
      if (key == "Pss_File:" && rollup >> kb) m.fileKb = kb;
      if (key == "Pss_Shmem:" && rollup >> kb) m.shmemKb = kb;
    }
    found.push_back(m);
  }
  return found;
}

void reportMemory(Run* run, bool shown) {
  long total = 0;
  for (const ProcessMemory& p : programMemory()) {
    std::cout << "pss-process " << p.name << " " << p.pssKb << " kB (anonymous " << p.anonKb
              << ", files " << p.fileKb << ", shared " << p.shmemKb << ")" << std::endl;
    total += p.pssKb;
  }
  std::cout << "first-screen " << (shown ? "shown" : "NOT shown") << std::endl;
  std::cout << "pss-total-kb " << total << std::endl;
  run->finish(shown ? 0 : 1);
}

struct MemoryWait {
  Run* run;
  int polls = 0;
  bool shown = false;
};

void onScreenProbe(GObject* object, GAsyncResult* result, gpointer data);

gboolean probeScreen(gpointer data) {
  auto* wait = static_cast<MemoryWait*>(data);
  // The static page has nothing to wait for; the program's page is there when the sales
  // screen has drawn its list (or its empty state) from the core.
  webkit_web_view_call_async_javascript_function(
      wait->run->main.view,
      "return !!document.querySelector('section.ventas') && "
      "!document.querySelector('[aria-busy=\"true\"]');",
      -1, nullptr, nullptr, nullptr, nullptr, onScreenProbe, wait);
  return G_SOURCE_REMOVE;
}

gboolean settleThenReport(gpointer data) {
  std::unique_ptr<MemoryWait> wait(static_cast<MemoryWait*>(data));
  reportMemory(wait->run, wait->shown);
  return G_SOURCE_REMOVE;
}

void onScreenProbe(GObject* object, GAsyncResult* result, gpointer data) {
  auto* wait = static_cast<MemoryWait*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
  const bool ready = value != nullptr && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  g_clear_error(&error);
  if (ready || ++wait->polls >= 150) {
    wait->shown = ready;
    // Let the page finish what it started (images, fonts, a last render) before reading.
    g_timeout_add(1500, settleThenReport, wait);
    return;
  }
  g_timeout_add(100, probeScreen, wait);
}

void waitForFirstScreen(Run* run) {
  auto* wait = new MemoryWait{run};
  if (run->options.staticPage) {
    wait->shown = true;
    g_timeout_add(1500, settleThenReport, wait);
  } else {
    probeScreen(wait);
  }
}

// ---- the core's opening ----------------------------------------------------------------

// The self-test of a start that failed: the failure screen is there with its reason, and
// its "Cerrar" button closes the window.
gboolean checkFailureScreen(gpointer data) {
  auto* run = static_cast<Run*>(data);
  const bool titleShown = gtk_widget_get_mapped(GTK_WIDGET(run->main.title));
  const bool closeShown = gtk_widget_get_mapped(GTK_WIDGET(run->main.close));
  const std::string reason = gtk_label_get_text(run->main.text);
  std::cout << "self-test: failure shown: " << (titleShown ? gtk_label_get_text(run->main.title) : "(no title)")
            << " / " << reason << " / button " << (closeShown ? gtk_button_get_label(run->main.close) : "(none)")
            << std::endl;
  run->check(titleShown && closeShown && !reason.empty(), "the start failure is shown with its reason and a close button");
  if (run->watchdog) g_source_remove(run->watchdog);
  run->watchdog = 0;
  run->finished = true;
  run->exitCode = run->failures.empty() ? kCoreFailedExitCode : 2;
  std::cout << "self-test: pressing " << gtk::kTextClose << std::endl;
  gtk_button_clicked(run->main.close);  // destroys the window: the main loop ends
  return G_SOURCE_REMOVE;
}

gboolean onStartDrawn(GtkWidget*, cairo_t*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (!run->coreEnded && gtk_widget_get_visible(GTK_WIDGET(run->main.text))) {
    run->startDrawn = true;
    run->startDrawnText = gtk_label_get_text(run->main.text);
  }
  return FALSE;
}

gboolean onCoreUpgrading(gpointer data) {
  auto* core = static_cast<CoreOpening*>(data);
  if (core->run != nullptr && !core->run->coreEnded) gtk::showStartText(core->run->main, gtk::kTextUpgrading);
  return G_SOURCE_REMOVE;
}

gboolean onCoreEnded(gpointer data) {
  auto* core = static_cast<CoreOpening*>(data);
  Run* run = core->run;
  if (run == nullptr || run->finished) return G_SOURCE_REMOVE;
  std::optional<std::string> failure;
  api::Dispatcher* dispatcher = nullptr;
  {
    std::lock_guard<std::mutex> lock(core->mu);
    failure = core->failure;
    dispatcher = core->dispatcher;
  }
  // The page's calls held meanwhile go to the core now (or are refused after a failure).
  run->scheme->setDispatcher(dispatcher);
  run->coreEnded = true;
  run->coreReadyMs = msSince(run->options.processStart);
  if (failure) {
    run->startFailed = true;
    run->reportFailure(*failure);
    gtk::showStartFailure(run->main, *failure);
    if (run->options.mode == DesktopMode::SelfTest) {
      // Once the failure screen has been drawn.
      g_timeout_add(300, checkFailureScreen, run);
    } else if (run->options.mode != DesktopMode::Normal) {
      run->finish(kCoreFailedExitCode);
    }
    return G_SOURCE_REMOVE;
  }
  if (run->options.mode == DesktopMode::BenchStartup && !run->options.staticPage) {
    std::cout << "core-ready-ms " << run->coreReadyMs << std::endl;
  }
  if (run->options.mode == DesktopMode::SelfTest) {
    if (run->startDrawn) {
      std::cout << "self-test: start screen drawn while the core opened: \"" << run->startDrawnText
                << "\" on " << gtk::startColours(run->options.theme).background << "; core ready after " << static_cast<int>(run->coreReadyMs) << " ms" << std::endl;
    } else {
      std::cout << "self-test: core ready after " << static_cast<int>(run->coreReadyMs)
                << " ms, before the start screen was drawn" << std::endl;
    }
  }
  gtk::showPage(run->main);
  return G_SOURCE_REMOVE;
}

void CoreOpening::start(const CoreOpener& open) {
  thread = std::thread([this, open] {
    std::optional<std::string> reason;
    api::Dispatcher* opened = nullptr;
    try {
      opened = open([this] { g_idle_add(onCoreUpgrading, this); });
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
      reason = "error desconocido";
    }
    std::lock_guard<std::mutex> lock(mu);
    ended = true;
    dispatcher = opened;
    failure = std::move(reason);
    // Ahead of drawing and input: the page is what the user is waiting for.
    g_idle_add_full(G_PRIORITY_HIGH, onCoreEnded, this, nullptr);
  });
}

// ---- wiring ----------------------------------------------------------------------------

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (event != WEBKIT_LOAD_FINISHED || run->loaded) return;
  run->loaded = true;
  run->loadedMs = msSince(run->options.processStart);
  switch (run->options.mode) {
    case DesktopMode::SelfTest: maybeStartSelfTest(run); break;
    case DesktopMode::BenchStartup: waitForFirstPaint(run); break;
    case DesktopMode::BenchTransport: runTransportBench(run); break;
    case DesktopMode::BenchMemory: waitForFirstScreen(run); break;
    case DesktopMode::Normal: break;
  }
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* run = static_cast<Run*>(data);
  std::cerr << "Zelmora: no se pudo cargar " << (uri ? uri : "") << ": "
            << (error ? error->message : "") << std::endl;
  if (run->options.mode != DesktopMode::Normal) run->finish(1);
  return FALSE;
}

gboolean onWatchdog(gpointer data) {
  auto* run = static_cast<Run*>(data);
  std::cout << "self-test: FAIL gave up waiting: page loaded=" << (run->loaded ? "yes" : "no")
            << ", operations answered=" << run->answered << std::endl;
  run->watchdog = 0;
  run->finish(2);
  return G_SOURCE_REMOVE;
}

}  // namespace

void prepareProcess(int&, char**&) {}

bool desktopAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

namespace {

// The page loads while the core opens, behind the start screen: its files need no core,
// and its calls wait in the scheme until the core is there.
void loadPage(Run* run) {
  if (run->options.mode == DesktopMode::BenchTransport) {
    webkit_web_view_load_html(run->main.view, kBenchPage, "app://localhost/bench");
  } else if (run->options.staticPage) {
    webkit_web_view_load_html(run->main.view, kStaticPage, "app://localhost/");
  } else {
    webkit_web_view_load_uri(run->main.view, kStartUri);
  }
}

}  // namespace

int runDesktop(const CoreOpener& openCore, const transport::AssetTable& assets,
               const DesktopOptions& options,
               const std::function<void(const std::string&)>& reportFailure) {
  // First, so the core opens while the display and the window are set up.
  CoreOpening core;
  core.start(openCore);
  if (!gtk_init_check(nullptr, nullptr)) {
    core.join();
    // A core that cannot start is the reason to give, display or not.
    if (core.failure) {
      reportFailure(*core.failure);
      return kCoreFailedExitCode;
    }
    std::cerr << "Zelmora: no se pudo abrir la pantalla; sin pantalla use `zelmora serve`"
              << std::endl;
    return kNoDisplayExitCode;
  }
  Run run;
  run.options = options;
  run.reportFailure = reportFailure;
  run.core = &core;

  WebKitWebContext* context = webkit_web_context_new();
  // The page comes from memory (app://): WebKit's caches of fetched files and of pages
  // navigated away from would only hold second copies of it.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  gtk::AppScheme scheme(nullptr, assets);
  scheme.install(context);
  gtk::handleDownloads(context);
  run.scheme = &scheme;
  scheme.observer().onCallAnswered = [&run](const std::string& name, const std::string& answer) {
    if (run.answered++ == 0) {
      run.firstAnswerName = name;
      run.firstAnswer = answer;
      run.firstAnswerMs = msSince(run.options.processStart);
    }
    if (run.options.mode == DesktopMode::SelfTest) maybeStartSelfTest(&run);
  };

  run.main = gtk::createMainWindow(context, options.theme);
  run.printing.parent = run.main.window;
  gtk::connectPrinting(run.main.view, &run.printing);
  g_signal_connect(run.main.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(run.main.view, "load-changed", G_CALLBACK(onLoadChanged), &run);
  g_signal_connect(run.main.view, "load-failed", G_CALLBACK(onLoadFailed), &run);
  g_signal_connect_after(run.main.start, "draw", G_CALLBACK(onStartDrawn), &run);
  if (options.mode != DesktopMode::Normal) {
    run.watchdog = g_timeout_add_seconds(options.mode == DesktopMode::BenchTransport ? 900 : 120,
                                     onWatchdog, &run);
  }

  // Shown at once on its start screen; the core's thread wakes the main loop when it is
  // done (the wake-up may already be waiting).
  {
    std::lock_guard<std::mutex> lock(core.mu);
    core.run = &run;
  }
  scheme.holdCalls();
  loadPage(&run);
  // The text appears only when the start takes long enough to be noticed.
  g_timeout_add(kRevealStartTextMs, [](gpointer data) -> gboolean {
    auto* r = static_cast<Run*>(data);
    if (!r->coreEnded) gtk::revealStartText(r->main);
    return G_SOURCE_REMOVE;
  }, &run);
  gtk_widget_show_all(GTK_WIDGET(run.main.window));
  gtk_main();

  if (run.watchdog) g_source_remove(run.watchdog);
  scheme.observer().onCallAnswered = nullptr;
  // Closed while the core was still opening: the opening ends first (a migration is never
  // cut short), and a failure found meanwhile is still reported.
  core.join();
  if (!run.coreEnded && core.failure) {
    reportFailure(*core.failure);
    run.exitCode = kCoreFailedExitCode;
  } else if (run.startFailed && run.options.mode == DesktopMode::Normal) {
    run.exitCode = kCoreFailedExitCode;
  }
  g_object_unref(context);
  return run.exitCode;
}

}  // namespace zelmora::host
