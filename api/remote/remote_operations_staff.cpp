// Staff, PIN, elevation and activity operations of the remote backend. The service
// checks PINs and elevations itself; the client only carries them in the headers.
#include "api/remote/remote_operations.h"

namespace zelmora::api::remote {
namespace {

using namespace ops;

// Every entry below sends through here, so its arguments follow the entries' needs: body and key
// come last and may be left out, while RemoteBackend::send takes the context last.
Json send(RemoteBackend& b, const CallContext& ctx, std::string_view method,
          const std::string& path, const std::optional<Json>& body = std::nullopt,
          const std::optional<std::string>& key = std::nullopt) {
  return payloadOrNull(b.send(method, path, body, key, ctx));
}

}  // namespace

// The entries capture nothing; the backend, arguments and context arrive with each call, so one
// table can serve several backends.
void addRemoteStaffOperations(RemoteTable& t) {
  t["listStaff"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // One flag picks both the path and the key, which must change together: when true,
    // "/staff?includeInactive=1" goes with "staff:all", so the full list never shares a key with
    // the shorter one.
    bool inactive = truthy(field(record(args, 0, "listStaff"), "includeInactive"));
    return send(b, ctx, "GET", inactive ? "/staff?includeInactive=1" : "/staff", std::nullopt,
                std::string(inactive ? "staff:all" : "staff"));
  };
  t["createStaff"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return send(b, ctx, "POST", "/staff", record(args, 0, "createStaff"));
  };
  t["patchStaff"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "patchStaff");
    return send(b, ctx, "PATCH", "/staff/" + pathSegment(id), record(args, 1, "patchStaff"));
  };
  t["deleteStaff"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // The service's payload is dropped and the caller gets a null Json; a failure can only show as
    // an exception from send.
    send(b, ctx, "DELETE", "/staff/" + pathSegment(text(args, 0, "deleteStaff")));
    return Json();
  };
  t["setOwnPin"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // Order matters: position 0 is the new PIN and position 1 the current one.
    send(b, ctx, "POST", "/auth/pin", body({{"pin", any(args, 0)}, {"currentPin", any(args, 1)}}));
    return Json();
  };
  t["elevate"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return send(b, ctx, "POST", "/auth/elevate",
                body({{"staffId", any(args, 0)}, {"pin", any(args, 1)}}));
  };
  t["bloquear"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    send(b, ctx, "POST", "/auth/bloquear");
    return Json();
  };
  t["listAudit"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json filter = record(args, 0, "listAudit");
    // The result is joined directly to "/audit", so any leading "?" has to come from buildQuery.
    std::string query = buildQuery({{"limit", field(filter, "limit")},
                                    {"q", field(filter, "q")},
                                    {"kind", field(filter, "kind")},
                                    {"from", field(filter, "from")},
                                    {"to", field(filter, "to")}});
    return send(b, ctx, "GET", "/audit" + query);
  };
}

}  // namespace zelmora::api::remote
