// The Windows half of the browser window: the browser's processes in a job object.
//
// States of a BrowserWindow:
//   started  the browser process was created suspended, put in the job (limit: kill on
//            job close, so the system ends every browser process when the program's last
//            handle to the job goes, even if the program is killed), then resumed. Every
//            process the browser starts (renderers, GPU, utilities) is in the job too.
//   closed   the job has no active process: the person closed the window (wait returns),
//            or `close` ended them all (TerminateJobObject).
// The job is watched through its I/O completion port (ACTIVE_PROCESS_ZERO), so waiting
// costs nothing while the window is open.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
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
  JobWindow(HANDLE job, HANDLE port, HANDLE process) : job_(job), port_(port), process_(process) {}
  ~JobWindow() override {
    // Closing the job's last handle ends whatever is left of the browser.
    CloseHandle(process_);
    CloseHandle(job_);
    if (port_ != nullptr) CloseHandle(port_);
  }

  void wait() override {
    for (;;) {
      DWORD message = 0;
      ULONG_PTR key = 0;
      LPOVERLAPPED detail = nullptr;
      if (port_ == nullptr) {
        if (closed_ || activeProcesses() == 0) return;
        Sleep(500);
        continue;
      }
      if (!GetQueuedCompletionStatus(port_, &message, &key, &detail, 1000)) {
        // A time-out: look again (a port that missed the message — some systems do not
        // post it for a job that was empty from the start — is covered by this look).
        if (closed_ || activeProcesses() == 0) return;
        continue;
      }
      if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO || closed_) return;
    }
  }

  void close() override {
    closed_ = true;
    TerminateJobObject(job_, 0);
    if (port_ != nullptr) PostQueuedCompletionStatus(port_, 0, 0, nullptr);
  }

 private:
  DWORD activeProcesses() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) {
      // Without the job's figures, the first process tells.
      return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 ? 0 : 1;
    }
    return info.ActiveProcesses;
  }

  HANDLE job_;
  HANDLE port_;
  HANDLE process_;
  std::atomic<bool> closed_{false};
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
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
  association.CompletionKey = job;
  association.CompletionPort = port;
  if (port != nullptr) {
    SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association, sizeof association);
  }

  std::wstring commandLine = widen(windowsCommandLine(program, arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
    CloseHandle(job);
    if (port != nullptr) CloseHandle(port);
    const auto name = program.u8string();
    throw std::runtime_error(std::string(kNoStart) + ": " + std::string(name.begin(), name.end()));
  }
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(job);
    if (port != nullptr) CloseHandle(port);
    throw std::runtime_error(kNoStart);
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  return std::make_unique<JobWindow>(job, port, info.hProcess);
}

bool openInDefaultBrowser(const std::string& url) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace zelmora::host
