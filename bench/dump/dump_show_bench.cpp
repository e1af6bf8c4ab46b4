// qklog dump show --json against Breakpad's minidump_stackwalk -m on the same
// real dumps (the fault host's, made by the cross build's tests), both run as
// processes with their output thrown away, interleaved, best of five.
// Usage: dump_show_bench [DUMP...]  (default: the cross build's fault dumps)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_process.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::vector<std::string> dumps(argv + 1, argv + argc);
  if (dumps.empty()) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(QKLOG_FAULT_DUMPS, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".dmp") dumps.push_back(it->path().string());
    }
  }
  if (dumps.empty()) {
    std::fprintf(stderr, "no dumps: run the cross build's make_fault_dumps test, or name dumps\n");
    return 2;
  }
  std::sort(dumps.begin(), dumps.end());
  std::printf("dump_show_bench: %zu dumps\n", dumps.size());
  double ours = 0, breakpad = 0;
  for (const std::string& dump : dumps) {
    double oursBest = 1e300, breakpadBest = 1e300;
    for (int round = 0; round < 5; ++round) {
      breakpadBest = std::min(breakpadBest, bench::RunQuietly({QKLOG_BREAKPAD_STACKWALK, "-m", dump}));
      oursBest = std::min(oursBest, bench::RunQuietly({QKLOG_TOOL_PATH, "dump", "show", "--json", dump}));
    }
    std::printf("  %-44s qklog %7.1f ms, minidump_stackwalk %7.1f ms\n", fs::path(dump).filename().c_str(),
                oursBest * 1e3, breakpadBest * 1e3);
    ours += oursBest;
    breakpad += breakpadBest;
  }
  bench::PrintRatio("qklog dump show --json / minidump_stackwalk -m (speed)", breakpad / ours, 1.0);
  return 0;
}
