// The JSON Lines form of a log for log pipelines: one object per entry, one
// per line, with exactly the fields
//   file     the name of the file the entry was read from (UTF-8)
//   kind     "record", "banner", "memory" or "text"
//   time     records: their local time "YYYY-MM-DDThh:mm:ss.mmm"; else null
//   thread   records: the thread id (a number); else null
//   process  the writing process's id where it is known; else null
//   text     the entry's lines joined by "\n", without the last line end; a
//            record's without its header "#<time>#[<thread>]  "
// Appending builds text only: nothing is held from one entry to the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "readers/log/log_entry.h"

// `text` as a JSON string, quotes included. Quotes, backslashes and control
// characters are escaped ("\n", "\t", ... and "\u00XX"); bytes that are no
// UTF-8 become U+FFFD, so that the output is UTF-8 whatever the input.
void AppendJsonString(std::string_view text, std::string* out);

class LogJsonLines {
 public:
  // The entries that follow were read from the file called `fileName` (UTF-8).
  void StartFile(std::string_view fileName);
  // Appends the entry's line, line end included. `processId` 0: unknown.
  void Append(const LogEntry& entry, uint32_t processId, std::string* out) const;

 private:
  std::string fileField_;  // `{"file":"<name>","kind":` escaped once per file
};
