// The ratio of two ways of doing the same work (a service call and its bare SQL), timed
// in turns: round by round, a batch of one then a batch of the other, the order swapped
// every round, and the median batch of each compared. A shared machine's load that comes
// and goes then weighs on both alike, where two runs one after the other can differ by
// a third on their own (measured: the same bare statement 26.6 and 37.5 ms in two runs).
// Thread-safety: call from one thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace zelmora::bench {

struct AlternatingFigures {
  double aMicros = 0;  // median time of one call of `a`
  double bMicros = 0;  // median time of one call of `b`
  double ratio() const { return bMicros > 0 ? aMicros / bMicros : 0; }
};

// `a` and `b` take the call's running number (so write benchmarks can alternate their
// own states). Batches are sized so one lasts at least `minBatchMs` (the clock's
// resolution and the loop's cost then do not count).
inline AlternatingFigures alternatingRatio(const std::function<void(long)>& a, const std::function<void(long)>& b,
                                           int rounds = 21, double minBatchMs = 2.0) {
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  auto batch = [&calls](const std::function<void(long)>& f, long n) {
    const auto t0 = Clock::now();
    for (long i = 0; i < n; ++i) f(calls++);
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  };
  // Warm both (caches, prepared statements), then size the batch on the slower one.
  batch(a, 1);
  batch(b, 1);
  long n = 1;
  while (n < 1000000 && std::max(batch(a, n), batch(b, n)) < minBatchMs * 1000) n *= 2;
  std::vector<double> ta;
  std::vector<double> tb;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      ta.push_back(batch(a, n));
      tb.push_back(batch(b, n));
    } else {
      tb.push_back(batch(b, n));
      ta.push_back(batch(a, n));
    }
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {median(ta) / static_cast<double>(n), median(tb) / static_cast<double>(n)};
}

}  // namespace zelmora::bench
