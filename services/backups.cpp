#include "services/backups.h"

#include <fstream>
#include <iterator>

#include "domain/dates.h"
#include "domain/errors.h"
#include "services/access.h"
#include "storage/backup_folder.h"
#include "storage/crypto.h"

namespace zelmora::services {
namespace {

namespace fs = std::filesystem;

// The shop's own file; a shop kept by the multi-shop service has none to copy here.
storage::Database& fileOf(Local& local) {
  if (local.file == nullptr) throw domain::ServiceError(kSinCarpetaDeCopias);
  return *local.file;
}

fs::path folderOf(Local& local) {
  const fs::path file = fileOf(local).path();
  if (file.empty()) throw domain::ServiceError(kSinCarpetaDeCopias);
  return storage::backupFolder(file.parent_path());
}

std::string isoOf(const storage::LocalStamp& at) {
  const std::int64_t midnight = domain::localMidnightOf(at.year, at.month, at.day);
  // Hours are added to local midnight; a change of clock that day moves the shown time
  // by that hour at most, which a backup list can live with.
  const std::int64_t ms = midnight + ((at.hour * 60 + at.minute) * 60 + at.second) * 1000LL;
  return domain::nowIso(ms);
}

Json record(const storage::BackupFile& file) {
  Json out = Json::object();
  out["nombre"] = file.name;
  out["fecha"] = isoOf(file.at);
  out["bytes"] = static_cast<std::int64_t>(file.bytes);
  return out;
}

void guard(Local& local, const CallContext& ctx) {
  requireCapability(local, ctx, domain::kCapCuentaOpticas, true);
}

}  // namespace

Json takeDailyBackupIfDue(Local& local) {
  const auto file = storage::takeDailyBackupIfDue(fileOf(local), folderOf(local), local.clock.nowMs());
  return file ? record(*file) : Json();
}

Json getBackupStatus(Local& local, const CallContext& ctx) {
  guard(local, ctx);
  const fs::path folder = folderOf(local);
  Json copias = Json::array();
  for (const auto& file : storage::listBackups(folder)) copias.push_back(record(file));
  Json out = Json::object();
  std::error_code ec;
  const fs::path shown = fs::absolute(folder, ec);
  out["carpeta"] = (ec ? folder : shown).string();
  out["ultima"] = copias.empty() ? Json() : copias.front();
  out["copias"] = std::move(copias);
  return out;
}

Json createBackup(Local& local, const CallContext& ctx) {
  guard(local, ctx);
  return record(storage::takeBackup(fileOf(local), folderOf(local), local.clock.nowMs()));
}

Json downloadBackup(Local& local, const CallContext& ctx,
                    const std::optional<std::string>& nombre) {
  guard(local, ctx);
  const fs::path folder = folderOf(local);
  // Only a name from the folder's own listing is read: a name from the page never
  // becomes a path by itself.
  const auto copies = storage::listBackups(folder);
  const storage::BackupFile* chosen = nullptr;
  for (const auto& file : copies) {
    if (!nombre || file.name == *nombre) {
      chosen = &file;
      break;
    }
  }
  if (chosen == nullptr) throw domain::ServiceError(kCopiaNoEncontrada);
  std::ifstream in(folder / chosen->name, std::ios::binary);
  if (!in) throw domain::ServiceError(kCopiaNoEncontrada);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Json out = Json::object();
  out["nombre"] = chosen->name;
  out["bytes"] = static_cast<std::int64_t>(bytes.size());
  out["base64"] = storage::base64Encode(std::string_view(bytes));
  return out;
}

}  // namespace zelmora::services
