// The faults of a log folder as the report shows them: the lines of
// FaultReport.txt and each dump (*.dmp) as `dump list` and `dump show` read
// it: exception, faulting module+offset and thread, and the faulting thread's
// last records from the log of its process (join/dump_log_join.h). A dump
// that cannot be read keeps its name, time and size, with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Lines of FaultReport.txt kept; a longer file says how many were left out.
constexpr size_t kReportFaultLines = 1000;

struct ReportFault {
  std::string dumpName;
  uint64_t bytes = 0;
  std::string startTime;       // from the dump's name; empty when it does not say
  uint32_t processId = 0;      // 0 when unknown
  bool read = false;           // the dump could be read at all
  std::string what, where;     // exception and place (DescribeDumpFault)
  bool hasThread = false;
  uint32_t thread = 0;         // the faulting thread
  std::string reportLine;      // its FaultReport.txt line, when found
  std::string logName;         // the log the records come from
  std::vector<std::string> threadRecords;  // oldest first
  std::string time;            // the last of those records' times; empty without
  std::string note;            // what could not be read or joined
};

struct ReportFaults {
  bool hasReportFile = false;
  std::vector<std::string> reportLines;
  uint64_t reportLinesLeftOut = 0;
  std::vector<ReportFault> dumps;  // by name
};
