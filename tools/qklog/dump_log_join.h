// The join of a dump with the log folder it lies in: the fault report's line
// for it, and what the process logged just before it. The process's log is
// the one whose records carry the dump's thread ids (Log.txt, or the sibling
// Log.<pid>.txt a second process writes, each with its archives); its part
// for this process runs from the start record written at or after the start
// time in the dump's name up to the next start record of a later process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dump_file.h"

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
};

// `faultThread`: the faulting thread's id. Returns kExitOk, or kExitBadInput
// when a log file could not be read whole (reported on stderr; the join then
// holds what could be read).
int JoinFaultLog(const std::filesystem::path& dumpPath, const DumpFile& file, uint32_t faultThread,
                 FaultLogJoin* join);
