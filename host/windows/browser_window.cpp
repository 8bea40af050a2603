// The portable half of the browser window: which browser, its arguments, its command line.
#include "host/windows/browser_window.h"

#include <system_error>

namespace zelmora::host {
namespace {

// Where the installers put the browsers: machine-wide under Program Files (x86) (Edge
// always, older Chrome), Program Files (Chrome since 2022), per user under Local AppData.
const char* const kInstallRoots[] = {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"};
const char* const kBrowsers[] = {"Microsoft\\Edge\\Application\\msedge.exe",
                                 "Google\\Chrome\\Application\\chrome.exe"};

// A UTF-8 text as a path (the narrow constructor would read the system's code page on
// Windows).
std::filesystem::path utf8Path(const std::string& text) { return std::filesystem::path(std::u8string(text.begin(), text.end())); }

}  // namespace

std::vector<std::filesystem::path> browserCandidates(const EnvLookup& env) {
  if (const std::string chosen = env("ZELMORA_BROWSER"); !chosen.empty()) {
    return {utf8Path(chosen)};
  }
  std::vector<std::filesystem::path> out;
  for (const char* browser : kBrowsers) {
    for (const char* root : kInstallRoots) {
      const std::string base = env(root);
      if (base.empty()) continue;
      // Windows paths with backslashes, whatever the platform reading them.
      out.push_back(utf8Path(base + "\\" + browser));
    }
  }
  return out;
}

std::optional<std::filesystem::path> findBrowser(const EnvLookup& env) {
  for (const auto& candidate : browserCandidates(env)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::filesystem::path browserProfileDir(const std::filesystem::path& dataDir) {
  return dataDir / kBrowserProfileFolder;
}

std::vector<std::string> appModeArguments(const std::string& url, const std::filesystem::path& profileDir) {
  const auto profile = profileDir.u8string();
  return {
      "--app=" + url,
      // A profile of its own: a browser process of its own (one already running with the
      // person's profile would take the window over and return at once), and no history,
      // passwords or extensions of the person's browsing in the shop's window.
      "--user-data-dir=" + std::string(profile.begin(), profile.end()),
      "--window-size=1280,800",
      "--no-first-run",
      "--no-default-browser-check",
      // Nothing of the person's browser session comes back in this window.
      "--disable-session-crashed-bubble",
  };
}

std::string windowsCommandLine(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  // CommandLineToArgvW: an argument with blanks or quotes goes in quotes; inside, a quote
  // is preceded by a backslash, and backslashes before a quote (or the closing quote) are
  // doubled.
  auto quote = [](const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"') {
        out.append(backslashes * 2 + 1, '\\');
      } else {
        out.append(backslashes, '\\');
      }
      backslashes = 0;
      out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
  };
  const auto programText = program.u8string();
  std::string line = quote(std::string(programText.begin(), programText.end()));
  for (const auto& arg : arguments) line += " " + quote(arg);
  return line;
}

}  // namespace zelmora::host
