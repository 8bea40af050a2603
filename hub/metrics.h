// Counters of the service in the Prometheus text format (served by hub/admin_server.h):
//   zelmora_hub_requests_total{code="2xx"|"3xx"|"4xx"|"5xx"}
//   zelmora_hub_request_seconds  histogram of whole-request time (buckets 5 ms … 10 s)
//   zelmora_hub_failed_signins_total   refused sign-ins (wrong password, unknown e-mail,
//                                      locked, throttled)
//   zelmora_hub_pool_connections{state="in_use"|"size"}
// No label carries a path, an id or anything a client chose: the number of series stays
// fixed whatever the traffic.
// Thread-safety: `record` and `render` from any thread (atomics).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace zelmora::hub {

class Metrics {
 public:
  static constexpr std::array<double, 10> kBucketsMs = {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 10000};

  void record(const std::string& method, const std::string& path, int status, double ms);
  std::string render(std::size_t poolInUse, std::size_t poolSize) const;

  std::uint64_t failedSignIns() const noexcept { return failedSignIns_.load(); }

 private:
  std::array<std::atomic<std::uint64_t>, 4> byClass_{};
  std::array<std::atomic<std::uint64_t>, kBucketsMs.size()> buckets_{};
  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::uint64_t> sumMicros_{0};
  std::atomic<std::uint64_t> failedSignIns_{0};
};

}  // namespace zelmora::hub
