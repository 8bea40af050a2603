// The clock seam: wall time in milliseconds since the Unix epoch (UTC).
// The services read time only through a Clock so tests run with a fixed clock and no
// sleeps. Local-time rules (day boundaries, month ranges) use the process time zone.
// Thread-safety: SystemClock is stateless; FixedClock is for single-threaded tests.
#pragma once

#include <chrono>
#include <cstdint>

namespace zelmora::domain {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t ms) : ms_(ms) {}
  std::int64_t nowMs() const override { return ms_; }
  void set(std::int64_t ms) { ms_ = ms; }
  void advance(std::int64_t ms) { ms_ += ms; }

 private:
  std::int64_t ms_;
};

}  // namespace zelmora::domain
