// The local Me record is rebuilt from the settings on every call, so a name or switch
// changed by the owner shows at the next read without any cache to invalidate.
#include "services/me.h"

#include "domain/mappers.h"
#include "domain/roles.h"
#include "services/access.h"
#include "services/settings.h"
#include "services/staff.h"

namespace zelmora::services {

Json listOpticas(Local& local, const CallContext&) { return Json::array({localOptica(local)}); }

Json getMe(Local& local, const CallContext& ctx) {
  loadRequirePin(local);  // `elevated` and `capabilities` follow the stored switch
  const Json optica = localOptica(local);
  const std::string nombre = optica["nombre"].get<std::string>();
  const std::string email = optica["email"].get<std::string>();
  domain::Me me;
  me.user = domain::MeUser{kLocalUserId, email.empty() ? "local" : email, nombre};
  me.client = domain::MeClient{kLocalClientId, nombre};
  me.opticas = {domain::mapOptica(optica)};
  me.activeOpticaId = kLocalOpticaId;
  me.needsPinSetup = needsPinSetup(local);
  me.elevated = isElevated(local, ctx);
  me.capabilities = meCapabilities(local, ctx);
  return domain::toJson(me);
}

Json logout(Local& local, const CallContext& ctx) {
  requireCapability(local, ctx, domain::kCapCuentaLogout, /*ownerOnly=*/true);
  return nullptr;
}

}  // namespace zelmora::services
