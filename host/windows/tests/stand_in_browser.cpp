// A stand-in for Edge in app mode, for the launcher's tests under Wine.
//
// Started by zelmora.exe as the browser (ZELMORA_BROWSER), it:
//   1. writes its arguments, one a line, to <user-data-dir>/argumentos.txt (the profile
//      folder is where a real browser writes too);
//   2. loads the address of --app= over HTTP like a browser, and then calls one operation
//      with the token from the address (Authorization: Bearer), writing the page's status
//      and the operation's answer to <user-data-dir>/pagina.txt;
//   3. starts a child process of its own (itself with --hijo PROFILE), as a browser starts its
//      renderers, and writes the child's process id to <user-data-dir>/hijo.txt;
//   4. lives until the file <user-data-dir>/cerrar exists (the person closing the window),
//      then ends; the child never ends by itself (only the job object ends it).
#include <windows.h>
#include <winhttp.h>

#include <fstream>
#include <string>

namespace {

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// GET or POST to 127.0.0.1:<port><path>; returns "<status> <body>".
std::string fetch(int port, const std::wstring& method, const std::wstring& path, const std::wstring& headers,
                  const std::string& body) {
  HINTERNET session = WinHttpOpen(L"stand-in", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET connection = WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), 0);
  HINTERNET request = WinHttpOpenRequest(connection, method.c_str(), path.c_str(), nullptr, nullptr, nullptr, 0);
  std::string out = "error";
  if (request && WinHttpSendRequest(request, headers.empty() ? nullptr : headers.c_str(),
                                    headers.empty() ? 0 : static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                                    static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) &&
      WinHttpReceiveResponse(request, nullptr)) {
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status, &size, nullptr);
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (WinHttpReadData(request, buffer, sizeof buffer, &read) && read > 0) text.append(buffer, read);
    out = std::to_string(status) + " " + text;
  }
  if (request) WinHttpCloseHandle(request);
  if (connection) WinHttpCloseHandle(connection);
  if (session) WinHttpCloseHandle(session);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && std::wstring(argv[1]) == L"--hijo") {
    Sleep(INFINITE);
    return 0;
  }
  std::wstring app, profile;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg.rfind(L"--app=", 0) == 0) app = arg.substr(6);
    if (arg.rfind(L"--user-data-dir=", 0) == 0) profile = arg.substr(16);
  }
  if (profile.empty()) return 2;
  CreateDirectoryW(profile.c_str(), nullptr);
  {
    std::ofstream args((profile + L"\\argumentos.txt").c_str(), std::ios::binary);
    for (int i = 1; i < argc; ++i) args << narrow(argv[i]) << "\n";
  }
  // http://127.0.0.1:<port>/?token=<token>
  const auto portStart = app.find(L':', 7) + 1;
  const int port = std::stoi(app.substr(portStart));
  const std::wstring token = app.substr(app.find(L"token=") + 6);
  const std::string page = fetch(port, L"GET", app.substr(app.find(L'/', portStart)), L"", "");
  const std::string answer = fetch(port, L"POST", L"/ipc/store.get",
                                   L"Content-Type: application/json\r\nAuthorization: Bearer " + token + L"\r\n",
                                   R"({"args":["optica_theme"]})");
  {
    std::ofstream out((profile + L"\\pagina.txt").c_str(), std::ios::binary);
    out << page.substr(0, 3) << "\n" << answer << "\n";
  }

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The child names the profile too, so a test finds exactly its own processes.
  std::wstring childLine = L"\"" + std::wstring(self) + L"\" --hijo \"" + profile + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (CreateProcessW(self, childLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
    std::ofstream((profile + L"\\hijo.txt").c_str(), std::ios::binary) << child.dwProcessId << "\n";
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  const std::wstring closeFile = profile + L"\\cerrar";
  for (int i = 0; i < 1200; ++i) {  // at most ten minutes
    if (GetFileAttributesW(closeFile.c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
    Sleep(250);
  }
  return 0;
}
