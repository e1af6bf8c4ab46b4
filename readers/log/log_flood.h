// What floods a log: the record texts that come back most often once the
// numbers in them are masked, so that "worker record 12" and "worker record
// 13" count as one text, "worker record #".
//
// The mask works on the record's message (the text after its header, line
// breaks kept) word by word, a word being a maximal run of ASCII letters and
// digits:
//   - "0x" or "0X" followed by hex digits only, and a word of hex digits only
//     that holds at least one decimal digit ("1f40", "42", "deadbeef0"),
//     become "#";
//   - in any other word, each run of decimal digits becomes "#"
//     ("thread7" -> "thread#", "v2beta" -> "v#beta");
//   - hex words without a decimal digit ("cafe", "add") stay as they are.
// Masked texts are cut to kFloodTextBytes bytes (at a UTF-8 character start).
//
// Memory stays bounded whatever the log's size: at most kFloodTextsKept
// distinct texts are counted; when that many are held, the half with the
// lowest counts is dropped. A text that keeps flooding is kept; a text
// dropped and seen again counts from then on, so counts are exact for texts
// that were never dropped (every text of a log with fewer distinct texts),
// and at most too low otherwise. Each text keeps up to kFloodThreadsKept
// thread ids. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "readers/log/log_entry.h"

constexpr size_t kFloodTextBytes = 240;
constexpr size_t kFloodTextsKept = 8192;
constexpr size_t kFloodThreadsKept = 16;

// The message of a masked record text (see above); the input is a record's
// message without its header.
std::string MaskRecordText(std::string_view message);

// A record's message: its text after the header "#<time>#[<thread>]  ",
// without the last line end. The whole text when it has no such header.
std::string_view RecordMessage(const LogEntry& record);

struct FloodText {
  std::string text;                 // masked
  uint64_t count = 0;
  std::string first, last;          // record times
  std::vector<int64_t> threads;     // ascending, at most kFloodThreadsKept
  bool moreThreads = false;         // threads beyond those were seen
};

class FloodCollector {
 public:
  explicit FloodCollector(size_t textsKept = kFloodTextsKept) : textsKept_(textsKept < 2 ? 2 : textsKept) {}
  // Counts records; other entries are ignored.
  void Add(const LogEntry& entry);
  // The `count` most frequent texts, most frequent first; equal counts in
  // the order of their first time, then by text.
  std::vector<FloodText> Top(size_t count) const;
  // Distinct texts dropped so far to keep memory bounded (0: counts exact).
  uint64_t dropped() const { return dropped_; }

 private:
  void Prune();

  size_t textsKept_;
  std::unordered_map<std::string, FloodText> texts_;
  uint64_t dropped_ = 0;
  std::string key_;  // reused for each record's masked text
};
