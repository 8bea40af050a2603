#include "storage/data_dir.h"

#include <cstdlib>
#include <stdexcept>

namespace zelmora::storage {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

const char* applicationId() { return ZELMORA_APP_ID; }

std::filesystem::path resolveDataDir(std::optional<std::string> cliValue) {
  if (cliValue) {
    if (cliValue->empty()) throw std::runtime_error("La opción --data-dir necesita una carpeta");
    return std::filesystem::path(*cliValue);
  }
  if (auto fromEnv = env("ZELMORA_DATA_DIR")) return std::filesystem::path(*fromEnv);
#ifdef _WIN32
  if (auto appData = env("APPDATA")) return std::filesystem::path(*appData) / applicationId();
  throw std::runtime_error("No se encontró la carpeta APPDATA para guardar los datos");
#else
  // The XDG rules ask to ignore a relative XDG_CONFIG_HOME.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / applicationId();
  }
  if (auto home = env("HOME")) return std::filesystem::path(*home) / ".config" / applicationId();
  throw std::runtime_error(
      "No se encontró la carpeta personal (HOME) para guardar los datos; use --data-dir");
#endif
}

}  // namespace zelmora::storage
