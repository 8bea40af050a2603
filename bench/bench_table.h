// One row of the summary table that `make bench` prints at the end (scripts/bench):
// measure, goal, figure, met or not. Each benchmark appends its rows, tab-separated, to
// the file named by ZELMORA_BENCH_TABLE (nothing is written when it is unset, e.g. when
// a benchmark is run by hand).
// Thread-safety: call from one thread.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zelmora::bench {

inline void tableRow(const std::string& measure, const std::string& goal, const std::string& figure,
                     bool met) {
  const char* path = std::getenv("ZELMORA_BENCH_TABLE");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\t%s\t%s\t%s\n", measure.c_str(), goal.c_str(), figure.c_str(),
                 met ? "sí" : "NO");
    std::fclose(f);
  }
}

inline std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace zelmora::bench
