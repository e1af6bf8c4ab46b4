/*
 * Ties a dump to the logs of its folder. JoinFaultLog reads the fault report's matching line, then
 * groups the folder's files into logs and runs each one through a ProcessSegmentFinder keyed by
 * the dump's start time and thread ids. It keeps the log whose segment holds the most records of
 * those threads. The chosen log's records and banners stay in memory, so the segment's indexes can
 * later pick out its banner, process records and faulting-thread records. FindDumpProcesses
 * applies the same finder to many dumps in a single pass over each log and keeps only segments.
 */
#include "readers/join/dump_log_join.h"

#include <fstream>
#include <set>

#include "format/exception_codes.h"
#include "readers/log/log_file_read.h"
#include "readers/log/log_folder.h"
#include "readers/log/log_reader.h"

namespace fs = std::filesystem;

namespace {


// Strips every trailing "\n" and "\r", so "text\r\n" becomes "text" and a text of line ends only
// becomes empty.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The loop overwrites reportLine on each match, so when several lines match, the last one is kept.
void ReadReportLine(const fs::path& folder, uint32_t code, FaultLogJoin* join) {
  std::ifstream in(folder / kFaultReportName, std::ios::binary);
  if (!in) {
    join->reportNote = std::string("no ") + kFaultReportName + " in the folder";
    return;
  }
  // Lines are compared whole with the code's description, so a line with any extra text does not
  // match.
  const std::string wanted = ExceptionCodeDescription(code);
  std::string line;
  size_t lines = 0;
  while (std::getline(in, line)) {
    // Lines written with "\r\n" keep a trailing "\r" after getline; it is dropped before the
    // comparison.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lines;
    if (line == wanted) {
      join->hasReportLine = true;
      join->reportLine = line;
    }
  }
  if (!join->hasReportLine) {
    join->reportNote = std::string(kFaultReportName) + " has no line for this fault's code (" +
                       std::to_string(lines) + " lines)";
  } else if (lines > 1) {
    // Its lines carry neither time nor process.
    join->reportNote = "the last of " + std::to_string(lines) + " lines with this fault's description";
  }
}

}  // namespace

// With an empty start time the segment begins at entry 0 and never closes, because a start record
// closes it only when a start time is set.
ProcessSegmentFinder::ProcessSegmentFinder(std::string startTime, std::set<int64_t> threads)
    : startTime_(std::move(startTime)), threads_(std::move(threads)) {
  if (startTime_.empty()) found_ = true;  // the whole log
}

void ProcessSegmentFinder::Add(const LogEntry& entry) {
  // Only records and banners are counted, by the same test JoinFaultLog uses to keep entries in
  // `read`, so segment indexes address that vector directly.
  if (entry.kind != LogEntryKind::Record && entry.kind != LogEntryKind::Banner) return;
  size_t index = count_++;
  if (closed_) return;
  if (entry.kind == LogEntryKind::Banner) {
    // The first banner of a run is remembered: banners at 5 and 6 followed by a start record at 7
    // give processStart 5.
    if (!inBanners_) bannersFrom_ = index;
    inBanners_ = true;
    return;
  }
  // The banner is written when the file is opened, just before the start
  // record: it belongs to the process that record starts.
  const size_t processStart = inBanners_ ? bannersFrom_ : index;
  inBanners_ = false;
  if (!found_) {
    // The first 19 characters of the record time are compared as text with the start time; both
    // have fixed width, so text order is time order. Start records earlier than the start time are
    // skipped.
    if (!IsProcessStartRecord(entry) || entry.Time().substr(0, 19) < startTime_) return;
    found_ = true;
    segment_.begin = processStart;
  } else if (!startTime_.empty() && IsProcessStartRecord(entry)) {
    closed_ = true;
    segment_.end = processStart;
    return;
  }
  // Only entries inside the segment are counted, the start record included when its thread is one
  // of the dump's.
  if (threads_.count(entry.thread)) ++segment_.matches;
}

LogSegment ProcessSegmentFinder::Segment() const {
  // When no start record was found, matches is 0, so such a log never wins a comparison.
  if (!found_) return {0, 0, 0};
  LogSegment segment = segment_;
  // A segment not closed by a later start record runs to the last entry seen.
  if (!closed_) segment.end = count_;
  return segment;
}

std::set<int64_t> DumpThreads(const minidump::Minidump& dump, uint32_t faultThread) {
  std::set<int64_t> threads;
  for (const minidump::Thread& thread : dump.threads) threads.insert(thread.id);
  // The faulting thread is added whether or not the dump lists it; the set ignores a duplicate.
  threads.insert(faultThread);
  return threads;
}

bool JoinFaultLog(const fs::path& dumpPath, const minidump::Minidump& dump, const std::string& startTime,
                  uint32_t faultThread, FaultLogJoin* join) {
  fs::path folder = dumpPath.parent_path();
  // A bare file name has an empty parent path; "." makes the scan use the working directory.
  if (folder.empty()) folder = ".";
  // Without an exception record no report line is sought, so hasReportLine stays false and no
  // reportNote is set.
  if (dump.exception) ReadReportLine(folder, dump.exception->code, join);

  std::vector<LogFolderEntry> entries;
  std::string error;
  if (!ScanLogFolder(folder, &entries, &error)) {
    join->note = "cannot list the dump's folder: " + error;
    // The return value reports only unread log files, so a folder that cannot be listed still
    // returns true, with the reason in note.
    return true;
  }
  std::vector<LogFiles> logs = GroupLogFiles(folder, entries);
  if (logs.empty()) {
    join->note = "no log in the dump's folder";
    return true;
  }
  std::set<int64_t> threads = DumpThreads(dump, faultThread);

  std::vector<LogEntry> best;
  LogSegment bestSegment;
  for (const LogFiles& log : logs) {
    std::vector<LogEntry> read;
    ProcessSegmentFinder finder(startTime, threads);
    // The callback feeds the finder and keeps the same kinds of entries the finder counts, so its
    // indexes stay valid for `read`.
    LogReader reader([&read, &finder](const LogEntry& entry) {
      finder.Add(entry);
      if (entry.kind == LogEntryKind::Record || entry.kind == LogEntryKind::Banner) read.push_back(entry);
    });
    for (const fs::path& path : log.InTimeOrder()) {
      std::string problem;
      // A file that fails is still read as far as it goes, and its entries stay in `read`.
      if (!ReadWholeLogFile(path, &reader, &problem)) join->unreadLogs.push_back({path.u8string(), problem});
    }
    LogSegment segment = finder.Segment();
    // The comparison is strictly greater, so on equal counts the earlier log in name order stays,
    // and a log with no matches is never chosen.
    if (segment.matches > bestSegment.matches) {
      best.swap(read);
      bestSegment = segment;
      join->logName = log.name;
    }
  }
  if (bestSegment.matches == 0) {
    join->note = "no log in the dump's folder holds records of the dump's threads";
    if (startTime.empty()) join->note += " (the dump's name gives no start time)";
    return join->unreadLogs.empty();
  }
  join->joined = true;
  // The start record and the banners before it go to banner only while processRecords is still
  // empty. The start record then also becomes the first process record. Later banners are skipped
  // entirely.
  for (size_t i = bestSegment.begin; i < bestSegment.end; ++i) {
    const LogEntry& entry = best[i];
    if (entry.kind == LogEntryKind::Banner || IsProcessStartRecord(entry)) {
      if (join->processRecords.empty()) join->banner.push_back(WithoutLineEnd(entry.text));
      if (entry.kind == LogEntryKind::Banner) continue;
    }
    join->processRecords.push_back(WithoutLineEnd(entry.text));
    if (entry.thread == faultThread) join->threadRecords.push_back(WithoutLineEnd(entry.text));
  }
  // Keeps the newest kJoinedRecords: with 35 records, the first 15 are erased and 20 remain,
  // oldest first.
  auto keepLast = [](std::vector<std::string>* records) {
    if (records->size() > kJoinedRecords) records->erase(records->begin(), records->end() - kJoinedRecords);
  };
  keepLast(&join->threadRecords);
  keepLast(&join->processRecords);
  if (startTime.empty()) join->note = "the dump's name gives no start time: the whole log was searched";
  return join->unreadLogs.empty();
}

// Each dump gets one finder per log. Its best log follows the same strictly-greater rule
// JoinFaultLog uses.
std::vector<DumpProcess> FindDumpProcesses(const fs::path& folder, const std::string& logName,
                                           const std::vector<FolderDump>& folderDumps) {
  struct Candidate {
    uint32_t processId;
    std::set<int64_t> threads;
    std::string startTime;
    LogSegment best;
    std::string bestLog;
  };
  std::vector<Candidate> dumps;
  for (const FolderDump& dump : folderDumps) {
    if (!dump.startTime.empty()) dumps.push_back({dump.processId, dump.threads, dump.startTime, {}, {}});
  }
  if (dumps.empty()) return {};

  std::vector<LogFolderEntry> entries;
  std::string error;
  // A folder that cannot be listed yields an empty result, the same as no match.
  if (!ScanLogFolder(folder, &entries, &error)) return {};
  for (const LogFiles& log : GroupLogFiles(folder, entries)) {
    std::vector<ProcessSegmentFinder> finders;
    for (const Candidate& dump : dumps) finders.emplace_back(dump.startTime, dump.threads);
    LogReader reader([&finders](const LogEntry& entry) {
      for (ProcessSegmentFinder& finder : finders) finder.Add(entry);
    });
    std::string problem;
    // Read problems are ignored, and problem is overwritten for each file.
    for (const fs::path& path : log.InTimeOrder()) ReadWholeLogFile(path, &reader, &problem);
    for (size_t i = 0; i < dumps.size(); ++i) {
      LogSegment segment = finders[i].Segment();
      if (segment.matches > dumps[i].best.matches) {
        dumps[i].best = segment;
        dumps[i].bestLog = log.name;
      }
    }
  }
  std::vector<DumpProcess> found;
  for (const Candidate& dump : dumps) {
    // A dump whose best log is another one is left out, even when it also has matches in logName.
    if (dump.best.matches > 0 && dump.bestLog == logName) found.push_back({dump.processId, dump.best});
  }
  return found;
}
