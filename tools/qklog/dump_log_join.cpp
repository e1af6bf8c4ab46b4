/*
 * Joins a fault dump to the log folder it lies in. ReadReportLine first takes the fault report's
 * line that matches the exception's description. Then every log group in the folder is read whole,
 * and FindSegment marks in each the part written by the dump's process. The log whose part holds
 * the most records of the dump's threads wins. Its banner, its process records and the faulting
 * thread's records go into the join, each cut to the last kJoinedRecords. The returned status is
 * the worst that any log file read gave.
 */
#include "dump_log_join.h"

#include <algorithm>
#include <fstream>
#include <set>

#include "command_line.h"
#include "crash/exception_codes.h"
#include "log/log_folder.h"
#include "log/log_reader.h"
#include "log_source.h"

namespace fs = std::filesystem;

namespace {

// A new process writes this text in its first record. A process's part of a log therefore starts
// at the first record that holds it and ends just before the next one.
constexpr char kStartRecordText[] = "QKLog Init MCF Version";
constexpr char kReportName[] = "FaultReport.txt";

// The text may stand anywhere in the record. A banner entry never counts, even if it holds the
// same text.
bool IsStartRecord(const LogEntry& entry) {
  return entry.kind == LogEntryKind::Record && entry.text.find(kStartRecordText) != std::string::npos;
}

// Strips any run of trailing CR and LF, so "text\r\n" becomes "text". An empty or all-line-end
// text becomes empty.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The part of a log that belongs to the process started at startTime.
struct Segment {
  // Half-open. begin == end means the log holds nothing of this process.
  size_t begin = 0, end = 0;  // entries [begin, end)
  // Only Record entries are counted, never banners. The log with the highest count is the one
  // taken.
  size_t matches = 0;         // records of the dump's threads in it
};

// With an empty startTime the whole log is the segment, and only its thread matches are counted.
Segment FindSegment(const std::vector<LogEntry>& entries, const std::string& startTime,
                    const std::set<int64_t>& threads) {
  Segment segment{0, entries.size(), 0};
  if (!startTime.empty()) {
    size_t start = entries.size();
    for (size_t i = 0; i < entries.size(); ++i) {
      // The first 19 characters of the entry time, date and time to the second, are compared as
      // strings with the start time. That gives time order only when both use the same
      // fixed-width, zero-padded layout.
      if (IsStartRecord(entries[i]) && entries[i].Time().substr(0, 19) >= startTime) {
        start = i;
        break;
      }
    }
    // No start record at or after the time, so the segment is empty with zero matches and this log
    // can never be chosen.
    if (start == entries.size()) return {0, 0, 0};
    // The banner is written when the file is opened, just before the start record.
    size_t begin = start;
    while (begin > 0 && entries[begin - 1].kind == LogEntryKind::Banner) --begin;
    // The segment runs up to the next start record, which is not included, or to the end of the
    // log.
    size_t end = start + 1;
    while (end < entries.size() && !IsStartRecord(entries[end])) ++end;
    segment = {begin, end, 0};
  }
  // Counts records whose thread is in the set. Banner entries are skipped, since they carry no
  // thread.
  for (size_t i = segment.begin; i < segment.end; ++i)
    if (entries[i].kind == LogEntryKind::Record && threads.count(entries[i].thread)) ++segment.matches;
  return segment;
}

// Fills hasReportLine, reportLine and reportNote. A missing report only leaves a note; it never
// changes the exit status.
void ReadReportLine(const fs::path& folder, uint32_t code, FaultLogJoin* join) {
  std::ifstream in(folder / kReportName, std::ios::binary);
  if (!in) {
    join->reportNote = std::string("no ") + kReportName + " in the folder";
    return;
  }
  // A line is taken only if it equals this description exactly, once a trailing CR is removed.
  const std::string wanted = ExceptionCodeDescription(code);
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) {
    // Files with CRLF line ends would otherwise never match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lines;
    // Later matches overwrite earlier ones, so the last matching line in the file is the one kept.
    if (line == wanted) {
      join->hasReportLine = true;
      join->reportLine = line;
    }
  }
  // Here `lines` counts every line read, matching or not. For example, one match in a 5-line
  // report gives "the last of 5 lines with this fault's description".
  if (!join->hasReportLine) {
    join->reportNote = std::string(kReportName) + " has no line for this fault's code (" +
                       std::to_string(lines) + " lines)";
  } else if (lines > 1) {
    // Its lines carry neither time nor process.
    join->reportNote = "the last of " + std::to_string(lines) + " lines with this fault's description";
  }
}

}  // namespace

int JoinFaultLog(const fs::path& dumpPath, const DumpFile& file, uint32_t faultThread, FaultLogJoin* join) {
  // A bare file name has an empty parent, so "." stands for the current folder.
  fs::path folder = dumpPath.parent_path();
  if (folder.empty()) folder = ".";
  // The report line is looked for only when the dump holds an exception, because its code is what
  // gets matched.
  if (file.dump.exception) ReadReportLine(folder, file.dump.exception->code, join);

  std::vector<LogFolderEntry> entries;
  std::string error;
  // Failing to list or find logs is only a note. The command still succeeds with kExitOk.
  if (!ScanLogFolder(folder, &entries, &error)) {
    join->note = "cannot list the dump's folder: " + error;
    return kExitOk;
  }
  std::vector<LogFiles> logs = GroupLogFiles(folder, entries);
  if (logs.empty()) {
    join->note = "no log in the dump's folder";
    return kExitOk;
  }
  std::set<int64_t> threads;
  for (const minidump::Thread& thread : file.dump.threads) threads.insert(thread.id);
  // The faulting thread is added even if the dump's thread list lacks it, so its records still
  // count as matches.
  threads.insert(faultThread);

  int status = kExitOk;
  std::vector<LogEntry> best;
  Segment bestSegment;
  for (const LogFiles& log : logs) {
    std::vector<LogEntry> read;
    // Only records and banners are kept. Memory status lines and other kinds never reach
    // FindSegment.
    LogReader reader([&read](const LogEntry& entry) {
      if (entry.kind == LogEntryKind::Record || entry.kind == LogEntryKind::Banner) read.push_back(entry);
    });
    // Reading goes on past a failing file. std::max keeps the worst status seen over all logs.
    for (const fs::path& path : log.InTimeOrder()) status = std::max(status, ReadLogFile(path, &reader));
    Segment segment = FindSegment(read, file.name.startTime, threads);
    // The comparison is strictly greater, so on a tie the earlier log in `logs` stays. A log with
    // zero matches is never taken.
    if (segment.matches > bestSegment.matches) {
      // The swap moves the winning entries without a copy. The old best ends up in `read`, which
      // is dropped at the end of the iteration.
      best.swap(read);
      bestSegment = segment;
      join->logName = log.name;
    }
  }
  // joined stays false, and the status from reading is still returned.
  if (bestSegment.matches == 0) {
    join->note = "no log in the dump's folder holds records of the dump's threads";
    if (!file.name.matches) join->note += " (the dump's name gives no start time)";
    return status;
  }
  join->joined = true;
  for (size_t i = bestSegment.begin; i < bestSegment.end; ++i) {
    const LogEntry& entry = best[i];
    // Banner entries and the start record go into `banner` only while no process record has been
    // gathered yet. The start record also becomes the first process record. Banner entries later
    // in the segment are skipped altogether.
    if (entry.kind == LogEntryKind::Banner || IsStartRecord(entry)) {
      if (join->processRecords.empty()) join->banner.push_back(WithoutLineEnd(entry.text));
      if (entry.kind == LogEntryKind::Banner) continue;
    }
    join->processRecords.push_back(WithoutLineEnd(entry.text));
    if (entry.thread == faultThread) join->threadRecords.push_back(WithoutLineEnd(entry.text));
  }
  // Erases from the front so that the newest kJoinedRecords remain, oldest first. For example, 35
  // records lose the first 15 and keep 20.
  auto keepLast = [](std::vector<std::string>* records) {
    if (records->size() > kJoinedRecords) records->erase(records->begin(), records->end() - kJoinedRecords);
  };
  keepLast(&join->threadRecords);
  keepLast(&join->processRecords);
  // Without a start time FindSegment took the whole log, so records of an earlier or later process
  // with the same thread ids may be among these.
  if (!file.name.matches) join->note = "the dump's name gives no start time: the whole log was searched";
  return status;
}
