// The browser window's contract, on Linux: the arguments, the browser search, the command
// line, and Debian's Chromium started in app mode with exactly those arguments on a
// loopback page (under Xvfb: `xvfb-run`), which must load the address with its token in
// a 1280x800 window and keep its profile in the given folder. The Windows half (job
// object, waiting, ending) is tested under Wine (host/windows/tests/launcher_wine.py).
#include "host/windows/browser_window.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace zelmora::host {
namespace {

TEST(BrowserWindow, ArgumentsOpenTheAddressInAppModeWithItsOwnProfile) {
  const auto args = appModeArguments("http://127.0.0.1:5000/?token=abc", "/datos/navegador");
  EXPECT_EQ(args.at(0), "--app=http://127.0.0.1:5000/?token=abc");
  EXPECT_EQ(args.at(1), "--user-data-dir=/datos/navegador");
  EXPECT_NE(std::find(args.begin(), args.end(), "--window-size=1280,800"), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), "--no-first-run"), args.end());
  EXPECT_EQ(browserProfileDir("/datos"), std::filesystem::path("/datos/navegador"));
}

TEST(BrowserWindow, EdgeFirstThenChromeAndTheSettingOverAll) {
  std::map<std::string, std::string> vars = {{"ProgramFiles(x86)", "C:\\PF86"},
                                             {"ProgramFiles", "C:\\PF"},
                                             {"LOCALAPPDATA", "C:\\Users\\Ana\\AppData\\Local"}};
  auto env = [&](const std::string& name) { return vars.count(name) ? vars[name] : std::string(); };
  const auto list = browserCandidates(env);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].string(), "C:\\PF86\\Microsoft\\Edge\\Application\\msedge.exe");
  EXPECT_EQ(list[2].string(), "C:\\Users\\Ana\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe");
  EXPECT_EQ(list[3].string(), "C:\\PF86\\Google\\Chrome\\Application\\chrome.exe");
  EXPECT_FALSE(findBrowser(env).has_value());  // none of them exists here
  vars["ZELMORA_BROWSER"] = "/usr/bin/env";
  ASSERT_EQ(browserCandidates(env).size(), 1u);
  EXPECT_EQ(findBrowser(env).value(), std::filesystem::path("/usr/bin/env"));
}

TEST(BrowserWindow, CommandLineQuotesAsWindowsParsesIt) {
  struct Case {
    std::string arg, quoted;
  };
  const std::vector<Case> cases = {
      {"--no-first-run", "--no-first-run"},
      {"--user-data-dir=C:\\Users\\Ana Peña\\datos", "\"--user-data-dir=C:\\Users\\Ana Peña\\datos\""},
      {"C:\\carpeta con espacio\\", "\"C:\\carpeta con espacio\\\\\""},
      {"dice \"hola\"", "\"dice \\\"hola\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowsCommandLine("C:\\msedge.exe", {c.arg}), "C:\\msedge.exe " + c.quoted) << c.arg;
  }
  EXPECT_EQ(windowsCommandLine("C:\\Program Files\\x.exe", {}), "\"C:\\Program Files\\x.exe\"");
}

// Chromium in app mode with the launcher's own arguments, on a page that reports what
// it sees.
TEST(BrowserWindow, ChromiumInAppModeLoadsTheAddressInItsWindowAndProfile) {
  const char* chromium = "/usr/bin/chromium";
  if (access(chromium, X_OK) != 0) GTEST_SKIP() << "Debian's chromium is not installed";
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (run under xvfb-run)";

  std::mutex mutex;
  std::condition_variable reported;
  std::string report;
  httplib::Server page;
  page.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<!doctype html><title>Zelmora</title><link rel=icon href=data:,><script>"
        "setTimeout(()=>fetch('/report',{method:'POST',body:JSON.stringify({w:outerWidth,h:outerHeight,"
        "q:location.search,inner:innerHeight})}),300)</script>",
        "text/html");
  });
  page.Post("/report", [&](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(mutex);
    report = req.body;
    reported.notify_all();
  });
  const int port = page.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { page.listen_after_bind(); });

  const auto profile = std::filesystem::temp_directory_path() /
                       ("zelmora-app-mode-" + std::to_string(getpid())) / kBrowserProfileFolder;
  std::filesystem::remove_all(profile.parent_path());
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=abc123";
  std::vector<std::string> args = {chromium};
  for (const auto& a : appModeArguments(url, profile)) args.push_back(a);
  // Only what this machine needs beside the launcher's arguments: root without a sandbox,
  // no GPU under Xvfb, and quiet on a closed network.
  for (const char* a : {"--no-sandbox", "--disable-gpu", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--disable-quic"}) {
    args.push_back(a);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, chromium, nullptr, &attr, argv.data(), environ), 0);
  posix_spawnattr_destroy(&attr);

  {
    std::unique_lock<std::mutex> lock(mutex);
    reported.wait_for(lock, std::chrono::seconds(90), [&] { return !report.empty(); });
  }
  kill(-pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  page.stop();
  serving.join();

  ASSERT_FALSE(report.empty()) << "the window never loaded the address";
  const auto seen = nlohmann::json::parse(report);
  EXPECT_EQ(seen["q"], "?token=abc123");
  EXPECT_EQ(seen["w"], 1280);
  EXPECT_EQ(seen["h"], 800);
  // Measured here: app mode leaves 56 px above the page (the window's own title bar under
  // Xvfb), a normal window 143 px (tabs and address bar).
  EXPECT_LT(seen["h"].get<int>() - seen["inner"].get<int>(), 100) << "app mode shows no tabs or address bar";
  EXPECT_TRUE(std::filesystem::exists(profile / "Local State")) << "the profile is not in its folder";
  std::filesystem::remove_all(profile.parent_path());
}

}  // namespace
}  // namespace zelmora::host
