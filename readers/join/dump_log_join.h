// The join of a dump with the log folder it lies in: the fault report's line
// for it, and what the process logged just before it. The process's log is
// the one whose records carry the dump's thread ids (Log.txt, or the sibling
// Log.<pid>.txt a second process writes, each with its archives); its part
// for this process runs from the start record written at or after the start
// time in the dump's name (with the banner just before it) up to the next
// start record of a later process (and that one's banner).
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "format/fault_names.h"
#include "readers/dump/minidump.h"
#include "readers/log/log_entry.h"

// Records shown of the faulting thread and of the process.
constexpr size_t kJoinedRecords = 20;

struct FaultLogJoin {
  bool joined = false;     // a log of the process was found
  std::string note;        // why not, or what is uncertain
  bool hasReportLine = false;
  std::string reportLine;  // FaultReport.txt's line for this fault
  std::string reportNote;
  std::string logName;     // the live file's name
  std::vector<std::string> banner;          // the banner entries and the start record
  std::vector<std::string> threadRecords;   // oldest first; each without its line end
  std::vector<std::string> processRecords;
  // Log files that could not be read whole; the join holds what could be read.
  struct UnreadLog {
    std::string file, reason;
  };
  std::vector<UnreadLog> unreadLogs;
};

// A process's part of a log, counted in the log's records and banners only
// (other entries have no place in it).
struct LogSegment {
  size_t begin = 0, end = 0;  // [begin, end)
  size_t matches = 0;         // records of the dump's threads in it
};

// Finds, entry by entry, the part of a log that belongs to the process started
// at `startTime` ("YYYY-MM-DD hh:mm:ss"; empty: the whole log) and counts the
// records of `threads` in it. Holds no entries: fit for logs of any size.
class ProcessSegmentFinder {
 public:
  ProcessSegmentFinder(std::string startTime, std::set<int64_t> threads);
  // Every entry of the log, in order, across its files.
  void Add(const LogEntry& entry);
  // {0, 0, 0} when no start record at or after the start time was seen.
  LogSegment Segment() const;

 private:
  std::string startTime_;
  std::set<int64_t> threads_;
  size_t count_ = 0;          // records and banners so far
  bool inBanners_ = false;    // the last of them was a banner...
  size_t bannersFrom_ = 0;    // ...and its run began here
  bool found_ = false;
  bool closed_ = false;
  LogSegment segment_;
};

// The thread ids a dump's process had.
std::set<int64_t> DumpThreads(const minidump::Minidump& dump, uint32_t faultThread);

// What the join needs of a dump of the folder: its process, the start time
// its name gives ("YYYY-MM-DD hh:mm:ss") and its threads.
struct FolderDump {
  uint32_t processId = 0;
  std::string startTime;
  std::set<int64_t> threads;
};

// A process a dump of the folder ties to a part of a log.
struct DumpProcess {
  uint32_t processId = 0;
  LogSegment segment;
};

// The processes that `dumps` of `folder` tie to the log called `logName`, by
// the rule JoinFaultLog follows; dumps without a start time are left out.
// Reads each log of the folder once, whatever the number of dumps, and keeps
// no entries. Logs that cannot be read are passed over.
std::vector<DumpProcess> FindDumpProcesses(const std::filesystem::path& folder, const std::string& logName,
                                           const std::vector<FolderDump>& dumps);

// Joins the dump at `dumpPath` with the logs of its folder. `startTime`: from
// the dump's name ("YYYY-MM-DD hh:mm:ss"), empty when the name gives none (the
// whole log is then searched); `faultThread`: the faulting thread's id.
// Returns false when a log file could not be read whole (join->unreadLogs).
bool JoinFaultLog(const std::filesystem::path& dumpPath, const minidump::Minidump& dump,
                  const std::string& startTime, uint32_t faultThread, FaultLogJoin* join);
