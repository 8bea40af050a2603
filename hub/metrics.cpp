// Prometheus text format, version 0.0.4.
#include "hub/metrics.h"

#include <cstdio>

namespace zelmora::hub {

// Accumulates counters for answered requests and prints them in the Prometheus text format. Each
// call to record adds one answer to the shared counters; render only reads them and adds the pool
// figures its caller passes in.
void Metrics::record(const std::string& method, const std::string& path, int status, double ms) {
  const int cls = status / 100;
  // A 404 gives class 4 and lands in slot 2. A status outside 200 to 599 has no slot but still
  // counts in the histogram below.
  if (cls >= 2 && cls <= 5) ++byClass_[static_cast<std::size_t>(cls - 2)];
  for (std::size_t i = 0; i < kBucketsMs.size(); ++i) {
    // Buckets are cumulative, as Prometheus expects: a request raises every bucket whose bound it
    // does not exceed, so there is no break after the first match.
    if (ms <= kBucketsMs[i]) ++buckets_[i];
  }
  ++count_;
  // Kept as whole microseconds, fractions dropped: 1.2345 ms adds 1234.
  sumMicros_ += static_cast<std::uint64_t>(ms * 1000.0);
  if (method == "POST" && (path == "/auth/login" || path == "/auth/invitacion") && (status == 401 || status == 429)) {
    ++failedSignIns_;
  }
}

std::string Metrics::render(std::size_t poolInUse, std::size_t poolSize) const {
  std::string out;
  out += "# HELP zelmora_hub_requests_total Requests answered, by status class.\n";
  out += "# TYPE zelmora_hub_requests_total counter\n";
  for (std::size_t i = 0; i < byClass_.size(); ++i) {
    // Reverses the offset used in record, so slot 0 is labelled 2xx.
    out += "zelmora_hub_requests_total{code=\"" + std::to_string(i + 2) + "xx\"} " + std::to_string(byClass_[i].load()) + "\n";
  }
  out += "# HELP zelmora_hub_request_seconds Time to answer a request.\n";
  out += "# TYPE zelmora_hub_request_seconds histogram\n";
  for (std::size_t i = 0; i < kBucketsMs.size(); ++i) {
    char le[32];
    // Bounds are held in milliseconds but published in seconds; 250 would print as 0.25.
    std::snprintf(le, sizeof le, "%g", kBucketsMs[i] / 1000.0);
    out += std::string("zelmora_hub_request_seconds_bucket{le=\"") + le + "\"} " + std::to_string(buckets_[i].load()) + "\n";
  }
  // Read once, so that the +Inf bucket and the _count line below show the same number.
  const std::uint64_t count = count_.load();
  char sum[48];
  std::snprintf(sum, sizeof sum, "%.6f", static_cast<double>(sumMicros_.load()) / 1e6);
  out += "zelmora_hub_request_seconds_bucket{le=\"+Inf\"} " + std::to_string(count) + "\n";
  out += std::string("zelmora_hub_request_seconds_sum ") + sum + "\n";
  out += "zelmora_hub_request_seconds_count " + std::to_string(count) + "\n";
  out += "# HELP zelmora_hub_failed_signins_total Sign-ins refused.\n";
  out += "# TYPE zelmora_hub_failed_signins_total counter\n";
  out += "zelmora_hub_failed_signins_total " + std::to_string(failedSignIns_.load()) + "\n";
  out += "# HELP zelmora_hub_pool_connections Database connections of this process.\n";
  out += "# TYPE zelmora_hub_pool_connections gauge\n";
  out += "zelmora_hub_pool_connections{state=\"in_use\"} " + std::to_string(poolInUse) + "\n";
  out += "zelmora_hub_pool_connections{state=\"size\"} " + std::to_string(poolSize) + "\n";
  return out;
}

}  // namespace zelmora::hub
