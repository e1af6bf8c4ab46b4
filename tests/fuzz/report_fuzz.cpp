// libFuzzer target: qklog report's page of a log made of any bytes. The input
// is the log's files one after the other, each starting at a byte-order mark
// (FF FE at an even offset, as every file of a log starts); the files before
// the last are archives, the last is the live file. Each is read through the
// log reader in pieces whose size the input chooses, into the report's model,
// and the page is drawn with a fault at the log's last record. The model's
// figures must add up, and nothing from the log may open an element of its own
// on the page.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "exact_input.h"
#include "fuzz_check.h"
#include "readers/log/log_reader.h"
#include "readers/report/report_html.h"
#include "readers/report/report_model.h"

namespace {

constexpr size_t kMostFiles = 4;

// Where each file of the input starts: the input's start, and every byte-order
// mark at an even offset after it, up to kMostFiles files.
std::vector<size_t> FileStarts(const uint8_t* data, size_t size) {
  std::vector<size_t> starts{0};
  for (size_t at = 2; at + 1 < size && starts.size() < kMostFiles; at += 2)
    if (data[at] == 0xFF && data[at + 1] == 0xFE) starts.push_back(at);
  return starts;
}

std::string ArchiveName(size_t index) {
  char name[40];
  std::snprintf(name, sizeof name, "2024_03_05_14_07_%02zu_Log.txt", index);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the piece size (1 to 256 bytes) of the rest.
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  ++data;
  --size;

  LogReportModel model("Log.txt");
  LogReader reader([&model](const LogEntry& entry) { model.Add(entry); });
  const std::vector<size_t> starts = FileStarts(data, size);
  for (size_t f = 0; f < starts.size(); ++f) {
    const size_t begin = starts[f], end = f + 1 < starts.size() ? starts[f + 1] : size;
    model.BeginFile(f + 1 < starts.size() ? ArchiveName(f) : "Log.txt", end - begin);
    for (size_t at = begin; at < end; at += piece) {
      size_t n = end - at < piece ? end - at : piece;
      // Each piece alone in a block of its size: a read past a piece shows.
      const ExactBlock<unsigned char> chunk = ExactBytes(data + at, n);
      reader.Feed(chunk.get(), n);
    }
    reader.Finish();
  }
  model.Finish();

  const LogStats& stats = model.stats();
  uint64_t byThread = 0;
  for (const auto& [id, thread] : model.threads()) {
    uint64_t byMinute = 0;
    for (const auto& [minute, count] : thread.perMinute) byMinute += count;
    FUZZ_CHECK(byMinute == thread.records);
    FUZZ_CHECK(thread.longestSilenceMs >= 0);
    byThread += thread.records;
  }
  FUZZ_CHECK(byThread == stats.records);
  uint64_t byFile = 0;
  for (const ReportFile& file : model.files()) byFile += file.records;
  FUZZ_CHECK(byFile == stats.records);
  FUZZ_CHECK(model.files().size() == starts.size());
  FUZZ_CHECK(model.memory().size() <= kReportMemorySamples && model.starts().size() <= kReportStarts);

  ReportPage page;
  page.source = "Log";
  page.logs.push_back(&model);
  ReportFault fault;
  fault.dumpName = "2024_03_05_14_07_00_Fault_7.dmp";
  fault.read = true;
  fault.what = "EXCEPTION_ACCESS_VIOLATION";
  fault.where = "host.exe+0x10";
  fault.logName = "Log.txt";
  fault.time = stats.last;
  if (!model.threads().empty()) {
    fault.hasThread = true;
    fault.thread = static_cast<uint32_t>(model.threads().rbegin()->first);
    fault.threadRecords.push_back(stats.last);
  }
  page.faults.dumps.push_back(fault);
  const std::string html = RenderReportPage(page);
  // The page's own elements, and no more: text from the log is escaped, so
  // the page holds exactly the one script-free document it starts as.
  FUZZ_CHECK(html.find("<script") == std::string::npos);
  size_t bodies = 0;
  for (size_t at = html.find("<body"); at != std::string::npos; at = html.find("<body", at + 1)) ++bodies;
  FUZZ_CHECK(bodies == 1);
  return 0;
}
