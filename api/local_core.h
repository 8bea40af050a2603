// The local half of every dispatcher: the shop database, the client store and the
// clock, the local backend's state over them and the facade over that.
//
// Owns: all five, built in that order and destroyed in reverse, so the facade never
//   outlives what it reads. The native dispatcher adds its worker threads beside it
//   (declared after it, so they stop first); the in-page dispatcher uses it as it is.
// Thread-safety: none of its own; the dispatcher that owns it decides who calls it.
#pragma once

#include <memory>
#include <utility>

#include "api/facade.h"
#include "domain/clock.h"
#include "services/local.h"
#include "storage/client_store.h"
#include "storage/database.h"

namespace zelmora::api {

struct LocalCore {
  // REQUIRES: the database is open and migrated; nothing else uses it from now on.
  LocalCore(std::unique_ptr<storage::Database> d, std::unique_ptr<storage::ClientStore> s,
            std::unique_ptr<domain::Clock> c, FacadeOptions options)
      : database(std::move(d)),
        clientStore(std::move(s)),
        clock(std::move(c)),
        local(*database, *clientStore, *clock),
        facade(local, *clientStore, std::move(options)) {}

  std::unique_ptr<storage::Database> database;
  std::unique_ptr<storage::ClientStore> clientStore;
  std::unique_ptr<domain::Clock> clock;
  services::Local local;
  Facade facade;
};

}  // namespace zelmora::api
