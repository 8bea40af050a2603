/*
 * Answers two session calls from constants alone: one throws a typed refusal, the other returns.
 */
#include "api/local_session.h"

#include "domain/errors.h"

namespace zelmora::api {

Json localLogin(services::Local&, const services::CallContext&, Json, Json) {
  throw domain::ServiceError(kModoLocalSinLogin);
}

void localSelectOptica(services::Local&, const services::CallContext&, Json) {}

}  // namespace zelmora::api
