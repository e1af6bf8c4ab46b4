// Log entries as the reader hands them over, for tests of what consumes them.
#pragma once

#include <cstdint>
#include <string>

#include "readers/log/log_entry.h"

namespace qktest {

// A record entry: "#<time>#[<thread>]  <message>\n".
inline LogEntry RecordEntry(const std::string& time, int64_t thread, const std::string& message = "x") {
  LogEntry entry;
  entry.kind = LogEntryKind::Record;
  entry.thread = thread;
  entry.text = "#" + time + "#[" + std::to_string(thread) + "]  " + message + "\n";
  return entry;
}

}  // namespace qktest
