// The reports with the multi-shop service: the service reads the óptica's figures (the
// same services/reports.h on its schema) and builds the CSV file, so both come from the
// shop's own data there, not from this computer's file.
#include "api/remote/remote_operations.h"

namespace zelmora::api::remote {
namespace {

using namespace ops;

std::string reportQuery(const Json& args, std::string_view name) {
  const Json options = record(args, 1, name);
  return buildQuery({{"desde", field(options, "desde")},
                     {"hasta", field(options, "hasta")},
                     {"sucursalId", field(options, "sucursalId")},
                     {"agrupar", field(options, "agrupar")}});
}

}  // namespace

void addRemoteReportOperations(RemoteTable& t) {
  t["getReporte"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    const std::string path = "/reportes/" + pathSegment(text(args, 0, "getReporte"));
    return payloadOrNull(b.send("GET", path + reportQuery(args, "getReporte"), std::nullopt, std::nullopt, ctx));
  };
  t["exportReporteCsv"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    const std::string path = "/reportes/" + pathSegment(text(args, 0, "exportReporteCsv")) + "/csv";
    return payloadOrNull(
        b.send("GET", path + reportQuery(args, "exportReporteCsv"), std::nullopt, std::nullopt, ctx));
  };
}

}  // namespace zelmora::api::remote
