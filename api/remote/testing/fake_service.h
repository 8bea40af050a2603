// A stand-in of the multi-shop service for the tests: a real HTTP server on 127.0.0.1
// (cpp-httplib, port chosen by the system) that answers canned responses and records
// every request it received, headers and body included.
//
// `answer(method, path, status, body)` sets the reply for one method and path (the
// path may carry its query; a request matches its full path with query first, then the
// path alone). Unset routes answer 404 {"error": "No encontrado"}. `hang(method, path)`
// makes a route never answer until the service is destroyed.
// `RawService` is a bare TCP listener that answers every connection with bytes that
// are not HTTP, and `closedPortUrl` a loopback address where nothing listens.
// Thread-safety: the server runs on its own threads; every method locks.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zelmora::api::remote::testing {

using Json = nlohmann::ordered_json;

struct RecordedRequest {
  std::string method;
  std::string target;                          // path with "?query" when one came
  std::map<std::string, std::string> headers;  // names as sent
  std::string body;

  bool has(const std::string& name) const { return headers.count(name) != 0; }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class FakeService {
 public:
  FakeService();
  ~FakeService();

  std::string url() const;  // http://127.0.0.1:<port>

  void answer(const std::string& method, const std::string& target, int status,
              const std::string& body, const std::string& contentType = "application/json");
  void answerJson(const std::string& method, const std::string& target, int status,
                  const Json& body) {
    answer(method, target, status, body.dump());
  }
  void hang(const std::string& method, const std::string& target);

  std::vector<RecordedRequest> requests() const;
  RecordedRequest last() const;
  std::size_t count() const;
  void clearRequests();

 private:
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType;
    bool hang = false;
  };
  void handle(const std::string& method, const void* request, void* response);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::map<std::string, Reply> replies_;
  std::vector<RecordedRequest> requests_;
};

class RawService {
 public:
  explicit RawService(std::string reply);
  ~RawService();
  std::string url() const;

 private:
  int listenFd_ = -1;
  int port_ = 0;
  std::string reply_;
  std::thread thread_;
};

std::string closedPortUrl();

}  // namespace zelmora::api::remote::testing
