// A small HTTP client of the service for tests: JSON in and out, a signed-in account,
// an óptica made through the service itself.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "hub/pgtest/running_hub.h"

namespace zelmora::pgtest {

struct Reply {
  int status = 0;
  storage::Json body;
};

class HubClient {
 public:
  explicit HubClient(int port) : port_(port) {}
  // The service `hub` runs (read at each request: a test fixture may hold both, the
  // client made before the service starts).
  explicit HubClient(const RunningHub& hub) : hub_(&hub) {}

  Reply send(const std::string& method, const std::string& path, const httplib::Headers& headers = {},
             const storage::Json& body = nullptr) const {
    httplib::Client client("127.0.0.1", hub_ ? hub_->server->port() : port_);
    client.set_read_timeout(std::chrono::seconds(20));
    const std::string text = body.is_null() ? std::string() : body.dump();
    httplib::Result r = method == "GET"     ? client.Get(path, headers)
                        : method == "POST"  ? client.Post(path, headers, text, "application/json")
                        : method == "PATCH" ? client.Patch(path, headers, text, "application/json")
                                            : client.Delete(path, headers);
    EXPECT_TRUE(r) << method << ' ' << path;
    if (!r) return {};
    Reply reply{r->status, storage::Json::parse(r->body, nullptr, false)};
    if (reply.body.is_discarded()) reply.body = nullptr;
    return reply;
  }
  std::string signIn(const std::string& email, const std::string& password = kTestPassword) const {
    const Reply r = send("POST", "/auth/login", {}, storage::Json{{"email", email}, {"password", password}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? r.body["data"]["token"].get<std::string>() : std::string();
  }
  static httplib::Headers as(const std::string& token, const std::string& optica = "", const std::string& sucursal = "") {
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    if (!optica.empty()) h.emplace("X-Optica-Id", optica);
    if (!sucursal.empty()) h.emplace("X-Sucursal-Id", sucursal);
    return h;
  }
  // {"optica": …, "sucursal": …} of a new óptica of the token's account (with `key` as
  // its Idempotency-Key when given).
  storage::Json createOptica(const std::string& token, const std::string& nombre, const std::string& key = "") const {
    httplib::Headers headers = as(token);
    if (!key.empty()) headers.emplace("Idempotency-Key", key);
    const Reply r = send("POST", "/opticas", headers,
                         storage::Json{{"nombre", nombre}, {"sucursalNombre", "Centro"}, {"withDemo", false}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.body.is_object() ? r.body["data"] : storage::Json();
  }

 private:
  int port_ = 0;
  const RunningHub* hub_ = nullptr;
};

}  // namespace zelmora::pgtest
