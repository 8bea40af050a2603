// A real `zelmora serve` process for tests: started on a data folder with a fixed token,
// its address read from the one line it prints, called over HTTP on 127.0.0.1 like the
// page does, and stopped, or killed with SIGKILL as a power cut would.
// Thread-safety: `call` from any number of threads; start/stop/kill from one.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace zelmora::host::testing {

using Json = nlohmann::ordered_json;

inline constexpr const char* kToken = "prueba-de-procesos";

class ServeProcess {
 public:
  // `logFile` receives the program's stderr (appended across restarts).
  ServeProcess(std::filesystem::path dataDir, std::filesystem::path logFile);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  // Starts the program and waits for its address line; false when it did not come.
  bool start();
  // SIGTERM and wait: the program drains and ends.
  void stop();
  // SIGKILL and wait: no chance to finish anything.
  void kill();
  bool running() const { return pid_ > 0; }

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Resident memory of the process in KiB (from /proc), 0 when unknown.
  long rssKiB() const;

  // POST /ipc/<name> {"args", "ctx"}; the parsed answer, or null when the transport
  // failed (connection refused or cut: the process is gone).
  Json call(const std::string& name, const Json& args = Json::array(),
            const Json& ctx = Json::object()) const;
  // The data of an answer, failing the current test when it is an error.
  Json data(const std::string& name, const Json& args = Json::array(),
            const Json& ctx = Json::object()) const;

 private:
  std::filesystem::path dataDir_;
  std::filesystem::path logFile_;
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int port_ = 0;
};

// The program under test (compiled in).
std::string zelmoraBinary();

// The message of an error answer, or "" for a data answer.
std::string errorMessage(const Json& answer);

}  // namespace zelmora::host::testing
