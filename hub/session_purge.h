// Expired and revoked sessions deleted on a timer inside `hub serve`, on a connection
// of its own (the request pool is never borrowed). Several processes may each run one:
// the deletion is one statement, and deleting a row twice is harmless.
// Thread-safety: constructed and destroyed on one thread; the timer runs on its own.
#pragma once

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace zelmora::hub {

class SessionPurge {
 public:
  // minutes 0: never.
  SessionPurge(std::string url, int minutes, std::ostream* log);
  ~SessionPurge();
  SessionPurge(const SessionPurge&) = delete;
  SessionPurge& operator=(const SessionPurge&) = delete;

 private:
  std::string url_;
  std::ostream* log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelmora::hub
