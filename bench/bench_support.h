// Timing for the benchmark programs: each figure is the best of several
// rounds, so that a round disturbed by other work on the machine does not
// decide it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bench {

// Seconds taken by one call of work.
template <class Work>
double Seconds(Work&& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shortest of rounds calls, in seconds.
template <class Work>
double Best(int rounds, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) best = std::min(best, Seconds(work));
  return best;
}

inline double MBps(double bytes, double seconds) { return bytes / 1e6 / seconds; }

inline void PrintRate(const char* what, double bytes, double seconds) {
  printf("  %-44s %9.1f MB/s\n", what, MBps(bytes, seconds));
}

inline void PrintRatio(const char* what, double ratio, double target) {
  printf("  %-44s %9.3f   (target >= %.2f: %s)\n", what, ratio, target,
         ratio >= target ? "met" : "NOT met");
}

}  // namespace bench
