// Which entries of a log a reader shows. Thread, time and text conditions
// select records; the banner, memory status lines and other headerless text
// have no thread or time, so they are shown only when no condition is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "readers/log/log_entry.h"

// A time bound as given on a command line: "YYYY-MM-DD", optionally followed
// by " hh:mm", ":ss" and ".mmm" ("T" may stand for the blank). Returns the
// bound in record-time form ("YYYY-MM-DD hh:mm:ss.mmm" or a prefix of it
// ending at a whole field), or nothing when the text has another shape.
std::optional<std::string> ParseTimeBound(const std::string& text);

struct LogFilter {
  std::optional<int64_t> thread;  // records of this thread id only
  std::string since;  // records at or after this bound (ParseTimeBound form)
  std::string until;  // records up to this bound, the whole of its last field included
  std::string grep;   // records whose text (header and every line) contains this

  bool Active() const { return thread || !since.empty() || !until.empty() || !grep.empty(); }
  bool Matches(const LogEntry& entry) const;
};
