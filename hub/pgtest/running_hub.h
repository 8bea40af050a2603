// The service running for one test: a fresh database on the test run's cluster,
// migrated, with two accounts (ana@sol.pe and beto@luna.pe, password kTestPassword),
// served on 127.0.0.1 at a port the system picks; stopped and dropped at the end.
#pragma once

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hub/accounts.h"
#include "hub/hub_command.h"
#include "hub/hub_server.h"
#include "hub/pgtest/pg_test_database.h"
#include "storage/postgres_migrations.h"

namespace zelmora::pgtest {

inline constexpr const char* kTestPassword = "clave-de-prueba-1";

class RunningHub {
 public:
  // `allowOrigins`: the browser origins the service answers (hub/cors.h).
  // `adjust`: changes to the service's options before it starts (limits, settings).
  explicit RunningHub(std::vector<std::string> allowOrigins = {},
                      const std::function<void(hub::HubOptions&)>& adjust = nullptr) {
    if (!tdb.available()) return;
    std::ostringstream quiet;
    hub::migrateAll(tdb.url(), quiet);
    db = tdb.open();
    db->useSchema(storage::kHubSchema);
    hub::addAccount(*db, "ana@sol.pe", kTestPassword, "Ana");
    hub::addAccount(*db, "beto@luna.pe", kTestPassword, "Beto");
    hub::HubOptions options;
    options.databaseUrl = tdb.url();
    options.poolSize = 4;
    options.log = &log;
    options.allowOrigins = std::move(allowOrigins);
    if (adjust) adjust(options);
    server = std::make_unique<hub::HubServer>(options);
    server->bind();
    thread = std::thread([this] { server->run(); });
    while (!server->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~RunningHub() { stop(); }
  void stop() {
    if (server) server->stop();
    if (thread.joinable()) thread.join();
  }
  bool available() const { return tdb.available(); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }

  TestDatabase tdb;
  std::unique_ptr<storage::PostgresDatabase> db;
  std::ostringstream log;
  std::unique_ptr<hub::HubServer> server;
  std::thread thread;
};

}  // namespace zelmora::pgtest
