// The Windows half of the browser window: the browser's processes in a job object.
//
// States of a BrowserWindow:
//   started  the browser process was created suspended, put in the job (limit: kill on
//            job close, so the system ends every browser process when the program's last
//            handle to the job goes, even if the program is killed), then resumed. Every
//            process the browser starts (renderers, GPU, utilities) is in the job too.
//   closed   the browser process ended — the person closed the window (it is the only
//            window of its own profile) — or `close` was called: whatever is left in the
//            job (a renderer still ending, a helper) is ended with it, and `wait` returns.
#include <windows.h>
#include <shellapi.h>

#include <stdexcept>

#include "host/windows/browser_window.h"

namespace zelmora::host {
namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

class JobWindow final : public BrowserWindow {
 public:
  JobWindow(HANDLE job, HANDLE process)
      : job_(job), process_(process), closing_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~JobWindow() override {
    // Closing the job's last handle ends whatever is left of the browser.
    CloseHandle(process_);
    CloseHandle(job_);
    if (closing_ != nullptr) CloseHandle(closing_);
  }

  void wait() override {
    HANDLE both[2] = {process_, closing_};
    WaitForMultipleObjects(closing_ != nullptr ? 2 : 1, both, FALSE, INFINITE);
    TerminateJobObject(job_, 0);
  }

  void close() override {
    TerminateJobObject(job_, 0);
    if (closing_ != nullptr) SetEvent(closing_);
  }

 private:
  HANDLE job_;
  HANDLE process_;
  HANDLE closing_;
};

}  // namespace

std::unique_ptr<BrowserWindow> BrowserWindow::open(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) {
  const char* kNoStart = "No se pudo abrir la ventana del navegador";
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) throw std::runtime_error(kNoStart);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

  std::wstring commandLine = widen(windowsCommandLine(program, arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
    CloseHandle(job);
    const auto name = program.u8string();
    throw std::runtime_error(std::string(kNoStart) + ": " + std::string(name.begin(), name.end()));
  }
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(job);
    throw std::runtime_error(kNoStart);
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return std::make_unique<JobWindow>(job, info.hProcess);
}

bool openInDefaultBrowser(const std::string& url) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace zelmora::host
