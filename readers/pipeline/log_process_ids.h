// Which process wrote each entry of a log, where the folder tells it: a pid
// sibling ("Log.<pid>.txt", the log a second process writes beside
// "Log.txt", and its archives) names its process; otherwise a fault dump of
// the folder ("<stamp>_Fault_<pid>.dmp") names the process of the part of the
// log it joins (the rule of dump_log_join.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "readers/join/dump_log_join.h"
#include "readers/log/log_entry.h"

// The process id a log's name carries ("Log.1234.txt": 1234); 0 when it
// carries none.
uint32_t SiblingProcessId(const std::string& logName);

class LogProcessIds {
 public:
  // For the log called `logName` in `folder`. `wholeLog`: the entries will
  // be all of the log's, in time order (not so for an archive read alone:
  // then only the name tells the process).
  LogProcessIds(const std::filesystem::path& folder, const std::string& logName, bool wholeLog);

  // The next entry of the log, in order: its process id, 0 when unknown.
  uint32_t Next(const LogEntry& entry);

 private:
  uint32_t named_ = 0;                 // from the log's name: every entry's
  std::vector<DumpProcess> dumps_;     // else by their segments
  size_t counted_ = 0;                 // records and banners so far
};
