/*
 * Collects, for one folder, the fault report's lines and one entry per dump file, in path order.
 * Each dump is read with ReadDumpFile, described with DescribeDumpFault and, when it holds an
 * exception, joined with its log through JoinFaultLog; failures go to *problems while the entry is
 * still kept.
 */
#include "readers/pipeline/collect_faults.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "readers/join/dump_log_join.h"
#include "readers/pipeline/dump_file.h"

namespace fs = std::filesystem;

namespace {

// Without a report file hasReportFile stays false; lines past kReportFaultLines are only counted,
// and each line loses a trailing carriage return.
void ReadReportFile(const fs::path& folder, ReportFaults* faults) {
  std::ifstream in(folder / kFaultReportName, std::ios::binary);
  if (!in) return;
  faults->hasReportFile = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (faults->reportLines.size() < kReportFaultLines) {
      faults->reportLines.push_back(line);
    } else {
      ++faults->reportLinesLeftOut;
    }
  }
}

void ReadFault(const fs::path& path, ReportFault* fault, ReadProblems* problems) {
  std::error_code ec;
  fault->dumpName = path.filename().u8string();
  fault->bytes = fs::file_size(path, ec);
  // The name's start time and process id serve when the dump cannot be read; a readable dump's own
  // process id replaces the name's.
  FaultDumpName name = ParseFaultDumpName(fault->dumpName);
  if (name.matches) {
    fault->startTime = name.startTime;
    fault->processId = name.processId;
  }
  DumpFile file;
  std::string problem;
  if (!ReadDumpFile(path, &file, &problem)) {
    problems->push_back({path.u8string(), problem});
    fault->note = "the dump cannot be read";
    return;
  }
  fault->read = true;
  fault->processId = file.ProcessId();
  auto [what, where] = DescribeDumpFault(file.dump);
  fault->what = what;
  fault->where = where;
  if (!file.dump.problems.empty()) {
    fault->note = "damaged dump: " + file.dump.problems[0];
    problems->push_back({path.u8string(), fault->note});
  }
  // Only the faulting thread's id is shown: no stack is walked.
  if (!file.dump.exception) return;
  fault->hasThread = true;
  fault->thread = file.dump.exception->threadId;
  FaultLogJoin join;
  // On failure the logs that could not be read are recorded, but whatever the join found is still
  // used below.
  if (!JoinFaultLog(path, file.dump, file.name.startTime, fault->thread, &join)) {
    for (const FaultLogJoin::UnreadLog& log : join.unreadLogs)
      problems->push_back({log.file, log.reason});
  }
  fault->reportLine = join.hasReportLine ? join.reportLine : "";
  if (!join.joined) {
    if (fault->note.empty()) fault->note = join.note;
    return;
  }
  fault->logName = join.logName;
  fault->threadRecords = join.threadRecords;
  // The record time is the 23 characters after the line's first one, taken only from a line longer
  // than 24.
  if (!fault->threadRecords.empty() && fault->threadRecords.back().size() > 24)
    fault->time = fault->threadRecords.back().substr(1, 23);
}

}  // namespace

void CollectFaults(const fs::path& folder, ReportFaults* faults, ReadProblems* problems) {
  ReadReportFile(folder, faults);
  std::vector<fs::path> dumps;
  std::error_code ec;
  // A listing error ends the scan quietly, keeping the dumps found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && IsDumpFileName(it->path())) dumps.push_back(it->path());
  }
  std::sort(dumps.begin(), dumps.end());
  for (const fs::path& path : dumps) {
    ReportFault fault;
    ReadFault(path, &fault, problems);
    faults->dumps.push_back(std::move(fault));
  }
}
