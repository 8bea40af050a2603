// The local Me record is rebuilt from the settings on every call, so a name or switch
// changed by the owner shows at the next read without any cache to invalidate.
#include "services/me.h"

#include "domain/roles.h"
#include "services/access.h"
#include "services/settings.h"
#include "services/staff.h"

namespace zelmora::services {

std::vector<domain::Optica> listOpticas(Local& local, const CallContext&) { return {localOpticaRecord(local)}; }

domain::Me getMe(Local& local, const CallContext& ctx) {
  loadRequirePin(local);  // `elevated` and `capabilities` follow the stored switch
  domain::Optica optica = localOpticaRecord(local);
  domain::Me me;
  me.user = domain::MeUser{kLocalUserId, optica.email.empty() ? "local" : optica.email, optica.nombre};
  me.client = domain::MeClient{kLocalClientId, optica.nombre};
  me.opticas = {std::move(optica)};
  me.activeOpticaId = kLocalOpticaId;
  me.needsPinSetup = needsPinSetup(local);
  me.elevated = isElevated(local, ctx);
  me.capabilities = meCapabilities(local, ctx);
  return me;
}

Json logout(Local& local, const CallContext& ctx) {
  requireCapability(local, ctx, domain::kCapCuentaLogout, /*ownerOnly=*/true);
  return nullptr;
}

}  // namespace zelmora::services
