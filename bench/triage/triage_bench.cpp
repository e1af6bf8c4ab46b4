// qklog triage over a generated inbox of many uploads against qklog log cat
// over the same log bytes. Each upload is a copy of the Log folder the fault
// host's "report" run left (a dump, a rotated log with its archive, a second
// process's log), made of hard links so that a large inbox costs no disk.
// Triage uses every processor; log cat reads every upload's logs in one
// process (the baseline is a rate, MB/s of log bytes, so one process per
// upload would only add start-up time to it). Also prints triage's peak
// memory (the child's maximum resident set), which must stay bounded
// whatever the inbox's size.
// Usage: triage_bench [UPLOADS] [TEMPLATE_LOG_FOLDER]  (default 1000, the report run's Log)
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_process.h"

namespace fs = std::filesystem;

namespace {

bool IsLogFile(const fs::path& file) { return file.extension() == ".txt" && file.filename() != "FaultReport.txt"; }

}  // namespace

int main(int argc, char** argv) {
  const int uploads = argc > 1 ? std::atoi(argv[1]) : 1000;
  const fs::path source = argc > 2 ? fs::path(argv[2]) : fs::path(QKLOG_FAULT_DUMPS) / "report" / "Log";
  std::error_code ec;
  if (uploads < 1 || !fs::is_directory(source, ec)) {
    std::fprintf(stderr, "usage: triage_bench [UPLOADS] [LOG_FOLDER]; no folder %s (run the cross build's "
                         "make_fault_dumps test)\n", source.c_str());
    return 2;
  }
  fs::path inbox = fs::temp_directory_path() / ("triage_bench_" + std::to_string(getpid()));
  fs::create_directories(inbox);
  uint64_t logBytes = 0;
  std::vector<std::string> logFiles;
  for (int i = 0; i < uploads; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "upload%05d", i);
    fs::path log = inbox / name / "Log";
    fs::create_directories(log);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
      if (!entry.is_regular_file()) continue;
      fs::create_hard_link(entry.path(), log / entry.path().filename(), ec);
      if (ec) fs::copy_file(entry.path(), log / entry.path().filename(), ec);
      if (IsLogFile(entry.path())) {
        logBytes += entry.file_size();
        // log cat takes each live log (it reads the archives with it).
        if (entry.path().filename().string().find('_') == std::string::npos)
          logFiles.push_back((log / entry.path().filename()).string());
      }
    }
  }
  std::printf("triage_bench: %d uploads, %.1f MB of logs\n", uploads, static_cast<double>(logBytes) / 1e6);

  std::vector<std::string> cat = {QKLOG_TOOL_PATH, "log", "cat"};
  cat.insert(cat.end(), logFiles.begin(), logFiles.end());
  double triageBest = 1e300, catBest = 1e300;
  long peakKb = 0;
  for (int round = 0; round < 3; ++round) {
    catBest = std::min(catBest, bench::RunQuietly(cat));
    triageBest = std::min(triageBest, bench::RunQuietly({QKLOG_TOOL_PATH, "triage", "--json", inbox.string()}));
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);  // the largest child so far: triage or log cat
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  bench::PrintRate("qklog triage (every processor)", static_cast<double>(logBytes), triageBest);
  bench::PrintRate("qklog log cat", static_cast<double>(logBytes), catBest);
  bench::PrintRatio("triage / log cat (MB/s of logs)", catBest / triageBest, 1.0);
  std::printf("  %-44s %9.1f MB   (target < 256 MB: %s)\n", "peak memory of the largest run", peakKb / 1024.0,
              peakKb < 256 * 1024 ? "met" : "NOT met");
  fs::remove_all(inbox, ec);
  return 0;
}
