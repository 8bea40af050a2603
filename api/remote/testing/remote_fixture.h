// A remote backend over the stand-in service and an in-memory client store, with
// short time-outs, for the remote client's tests. The offline indicator is
// process-wide, so each fixture starts it off.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/client_keys.h"
#include "api/offline.h"
#include "api/remote/remote_backend.h"
#include "api/remote/testing/fake_service.h"
#include "storage/client_store.h"

namespace zelmora::api::remote::testing {

inline HttpTimeouts shortTimeouts() {
  HttpTimeouts t;
  t.connect = std::chrono::milliseconds(2000);
  t.total = std::chrono::milliseconds(1500);
  return t;
}

class RemoteTest : public ::testing::Test {
 protected:
  RemoteTest() : store(storage::ClientStore::inMemory()) { setOffline(false); }
  ~RemoteTest() override { setOffline(false); }

  RemoteBackend& backend() {
    if (!backend_)
      backend_ = std::make_unique<RemoteBackend>(service.url(), *store, shortTimeouts());
    return *backend_;
  }
  Json call(const std::string& name, Json args = Json::array(), const CallContext& ctx = {}) {
    return backend().call(name, args, ctx);
  }
  void signIn(const std::string& optica = "op-1", const std::string& sucursal = "su-1") {
    store->set(kKeySession, "tok-123");
    if (!optica.empty()) store->set(kKeyActiveOptica, optica);
    if (!sucursal.empty()) store->set(kKeyActiveSucursal, sucursal);
  }
  std::optional<std::string> cached(const std::string& key) {
    return store->get(std::string(kKeyCachePrefix) + key);
  }

  FakeService service;
  std::unique_ptr<storage::ClientStore> store;

 private:
  std::unique_ptr<RemoteBackend> backend_;
};

}  // namespace zelmora::api::remote::testing
