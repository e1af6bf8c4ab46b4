// One entry of a log file as a reader sees it: a record (header, message and
// any further lines its message held), the system information banner, a
// memory status line, or text that belongs to none of these (lines before the
// first record of a file, for instance).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LogEntryKind { Record, Banner, MemoryStatus, Other };

struct LogEntry {
  LogEntryKind kind = LogEntryKind::Other;
  // Records only: the thread id as the header prints it (a %d of the id).
  int64_t thread = 0;
  // The entry's lines in UTF-8, each ending in "\n" (the file's "\r\n" and
  // byte-order marks removed). A record's text starts with its header.
  std::string text;

  // Records only: "YYYY-MM-DD hh:mm:ss.mmm", the record's local time.
  std::string_view Time() const { return std::string_view(text).substr(1, 23); }
};
