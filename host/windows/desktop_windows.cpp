// The desktop seam on Windows (host/desktop.h): the system's browser in app mode on the
// program's own loopback server (host/windows/browser_window.h).
//
// Order: the core opens (database opened and migrated) before anything is shown; then
// the HTTP host binds 127.0.0.1 on a free port with a new access token, exactly as
// `zelmora serve` does; then the browser window opens on its address and the program
// waits for it. Closing the window stops the host (it drains) and the program exits 0.
// Ctrl+C or closing the console stops it the same way and ends the browser.
// Started from the Start menu or the desktop, the program has a console of its own,
// which it lets go at once (the shortcut starts it minimised, so nothing flashes); then
// no one reads stderr, and what must be said (a start that failed, no browser) is said in
// a message box. Started from a terminal, it writes there instead.
// One window per data folder: a second start on the same folder (whose browser profile
// the first one holds) says so and ends.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "host/desktop.h"
#include "host/windows/browser_window.h"
#include "server/http_host.h"
#include "server/random_token.h"
#include "storage/data_dir.h"
#include "transport/stop_signals.h"

namespace zelmora::host {
namespace {

constexpr const char* kTitulo = "Zelmora";
constexpr const char* kYaAbierto =
    "Zelmora ya está abierto para esta óptica. Use la ventana que ya está abierta.";
constexpr const char* kNoSeInicio = "No se pudo iniciar Zelmora:\n\n";

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string env(const std::string& name) {
  const wchar_t* value = _wgetenv(widen(name).c_str());
  return value ? narrow(value) : std::string();
}

// True when the console is this program's alone (started from Explorer, not a terminal).
bool ownConsole() {
  DWORD ids[2];
  return GetConsoleProcessList(ids, 2) == 1;
}

bool gQuiet = false;  // the console was let go: speak in message boxes

void tell(const std::string& message, UINT icon) {
  if (gQuiet) {
    MessageBoxW(nullptr, widen(message).c_str(), widen(kTitulo).c_str(), MB_OK | icon | MB_SETFOREGROUND);
  } else {
    std::cerr << "Zelmora: " << message << std::endl;
  }
}

// A name for the data folder that every process computes alike (the folder's full path,
// lower-cased; a mutex name cannot hold backslashes).
std::wstring instanceName(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::wstring path = std::filesystem::weakly_canonical(dataDir, ec).wstring();
  if (ec) path = std::filesystem::absolute(dataDir, ec).wstring();
  CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
  for (auto& c : path) {
    if (c == L'\\' || c == L'/' || c == L':') c = L'_';
  }
  return L"Local\\zelmora-" + path;
}

}  // namespace

void prepareProcess(int& argc, char**& argv) {
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  // Kept for the life of the process, as argv itself is.
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  texts.clear();
  for (int i = 0; i < count; ++i) texts.push_back(narrow(wide[i]));
  LocalFree(wide);
  pointers.clear();
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

bool desktopAvailable() { return true; }

int runDesktop(const CoreOpener& openCore, const transport::AssetTable& assets, const DesktopOptions& options,
               const std::function<void(const std::string& reason)>& reportFailure) {
  if (options.mode != DesktopMode::Normal) {
    std::cerr << "Zelmora: las pruebas de la ventana son las de Linux; en Windows use host/windows/tests"
              << std::endl;
    return 2;
  }
  if (ownConsole()) {
    FreeConsole();
    gQuiet = true;
  }
  const std::filesystem::path dataDir = options.dataDir;
  HANDLE instance = CreateMutexW(nullptr, FALSE, instanceName(dataDir).c_str());
  if (instance != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    tell(kYaAbierto, MB_ICONINFORMATION);
    CloseHandle(instance);
    return 0;
  }

  api::Dispatcher* dispatcher = nullptr;
  try {
    dispatcher = openCore([] {});
  } catch (const std::exception& e) {
    reportFailure(e.what());
    if (gQuiet) tell(std::string(kNoSeInicio) + e.what(), MB_ICONERROR);
    return kCoreFailedExitCode;
  }
  if (dispatcher == nullptr) return kCoreFailedExitCode;

  int status = 0;
  try {
    server::HttpHostOptions hostOptions;
    hostOptions.port = 0;
    hostOptions.token = server::newAccessToken();
    server::HttpHost host(*dispatcher, assets, hostOptions);
    host.bind();
    std::thread serving([&host] { host.run(); });
    struct Joiner {
      server::HttpHost& host;
      std::thread& thread;
      ~Joiner() {
        host.stop();
        thread.join();
      }
    } joiner{host, serving};

    const std::string url = host.url();
    const auto browser = findBrowser(env);
    if (!browser) {
      if (!openInDefaultBrowser(url)) throw std::runtime_error("No se pudo abrir el navegador");
      std::cout << "Zelmora: " << url << std::endl;
      if (gQuiet) {
        // The message box is the window the program lives by.
        tell(kSinNavegador, MB_ICONINFORMATION);
      } else {
        std::cerr << "Zelmora: " << kSinNavegador << " (Ctrl+C para terminar)" << std::endl;
        HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        transport::runUntilStopSignal([stopped] { WaitForSingleObject(stopped, INFINITE); },
                                      [stopped] { SetEvent(stopped); });
        CloseHandle(stopped);
      }
      return 0;
    }
    auto window = BrowserWindow::open(*browser, appModeArguments(url, browserProfileDir(dataDir)));
    if (!gQuiet) std::cout << "Zelmora: " << url << std::endl;
    transport::runUntilStopSignal([&window] { window->wait(); }, [&window] { window->close(); });
  } catch (const std::exception& e) {
    tell(std::string(kNoSeInicio) + e.what(), MB_ICONERROR);
    status = 1;
  }
  if (instance != nullptr) CloseHandle(instance);
  return status;
}

}  // namespace zelmora::host
