// A console reporter that also keeps each benchmark's CPU time per iteration (ns) by
// name, so a benchmark program can print service/bare ratios after the run. CPU time,
// not wall time: the machine is shared, and waiting for a core is not the cost of
// either side.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zelmora::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      times[r.benchmark_name()] =
          r.GetAdjustedCPUTime() * (r.time_unit == benchmark::kMillisecond   ? 1e6
                                    : r.time_unit == benchmark::kMicrosecond ? 1e3
                                    : r.time_unit == benchmark::kSecond      ? 1e9
                                                                             : 1.0);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> times;  // benchmark name -> ns per iteration
};

}  // namespace zelmora::bench
