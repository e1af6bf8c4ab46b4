// qklog dump show --json against Breakpad's minidump_stackwalk -m on the same
// real dumps, both run as processes with their output thrown away,
// interleaved, best of five: the fault host's four dumps (made by the cross
// build's tests) and the x86-64 dumps other writers made (../shared/dumps
// beside the checkout), each set with its own ratio.
// Usage: dump_show_bench [DUMP...]  (default: both sets)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_process.h"

namespace fs = std::filesystem;

namespace {

// The fault host's four kinds. Its "report" folder is left out: its dump
// lies beside a 5 MB archive that dump show joins and Breakpad never reads.
const char* const kFaultKinds[] = {"null_write", "unmapped_read", "divide_by_zero", "illegal_instruction"};

// Other writers' Windows x86-64 dumps (their sources in ../shared/dumps/SOURCES.md).
const char* const kRealDumps[] = {"electron__windows.dmp", "google__write_av_non_canonical.dmp",
                                  "google__tiny-exe-fastfail.dmp"};

void RunSet(const char* title, std::vector<std::string> dumps) {
  if (dumps.empty()) return;
  std::sort(dumps.begin(), dumps.end());
  std::printf("%s: %zu dumps\n", title, dumps.size());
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
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> named(argv + 1, argv + argc);
  if (!named.empty()) {
    RunSet("dump_show_bench", named);
    return 0;
  }
  std::vector<std::string> faultDumps, realDumps;
  std::error_code ec;
  for (const char* kind : kFaultKinds) {
    for (fs::directory_iterator it(fs::path(QKLOG_FAULT_DUMPS) / kind / "Log", ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->path().extension() == ".dmp") faultDumps.push_back(it->path().string());
    }
  }
  for (const char* name : kRealDumps) {
    fs::path path = fs::path(QKLOG_REAL_DUMPS) / name;
    if (fs::exists(path, ec)) realDumps.push_back(path.string());
  }
  if (faultDumps.empty() && realDumps.empty()) {
    std::fprintf(stderr, "no dumps: run the cross build's make_fault_dumps test, or name dumps\n");
    return 2;
  }
  if (faultDumps.empty()) std::fprintf(stderr, "no fault host dumps: run the cross build's make_fault_dumps test\n");
  RunSet("dump_show_bench, the fault host's dumps", faultDumps);
  RunSet("dump_show_bench, other writers' x86-64 dumps", realDumps);
  return 0;
}
