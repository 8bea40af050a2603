// TEMPORARY stand-in, compiled only while no file of api/ defines makeDispatcher (see
// host/CMakeLists.txt): every call answers "Servicio no disponible" (503), so the window
// and `zelmora serve` can run and be tested before the operations exist.
#include <thread>

#include "api/backend_factory.h"
#include "server/transport_errors.h"

namespace zelmora::api {
namespace {

class UnavailableDispatcher final : public Dispatcher {
 public:
  std::string handle(std::string_view, std::string_view) override {
    return server::transportErrorJson(503, "Servicio no disponible");
  }
  void handleAsync(std::string name, std::string body,
                   std::function<void(std::string)> done) override {
    done(handle(name, body));
  }
};

}  // namespace

std::unique_ptr<Dispatcher> makeDispatcher(const AppOptions&) {
  return std::make_unique<UnavailableDispatcher>();
}

}  // namespace zelmora::api
