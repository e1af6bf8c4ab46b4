// LogReader: turns the bytes of a UTF-16 log file (live log or archive) into
// entries, in file order, for tools that read what the log engine writes.
//
// The reader copes with what the engine leaves in a file: the byte-order mark
// that every reopen appends (at a line start, or in front of a record header
// when a crash cut the previous record short), archives of one second joined
// into one file (one mark per part), records whose message holds line breaks
// (the following lines without a header belong to the record), the banner
// and the memory status lines (no header; kept as entries of their own), and
// surrogates left alone by the 2048-unit cut (U+FFFD).
//
// Bytes may arrive in pieces of any size (a file read in chunks, or a live
// log as it grows); an entry is handed to the sink once the line that starts
// the next one, Flush or Finish is seen. Not thread-safe; one reader per file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/record_header.h"
#include "readers/log/log_entry.h"

// What was wrong with a file, as bits; 0 when nothing was.
enum LogProblem : unsigned {
  kLogNoByteOrderMark = 1,  // the file does not begin with FF FE: not read at all
  kLogOddByteCount = 2,     // a last lone byte was dropped
  kLogTruncated = 4,        // the last line has no line end
};

// The text that explains the problem bits, e.g. "odd byte count; last line cut short".
std::string DescribeLogProblems(unsigned problems);

class LogReader {
 public:
  // Receives each complete entry; the reference is valid during the call only.
  using Sink = std::function<void(const LogEntry&)>;

  explicit LogReader(Sink sink);

  // The next bytes of the file.
  void Feed(const uint8_t* data, size_t size);
  // Hands over the entry in progress, if its lines are complete (for a live
  // log that has stopped growing for now).
  void Flush();
  // The end of the file: a last line without line end is handed over too.
  // Returns the problem bits; the reader is then ready for another file.
  unsigned Finish();

  // Bytes of the file consumed so far.
  uint64_t Offset() const { return offset_; }

 private:
  void Consume(const uint8_t* data, size_t size);
  void Line(const uint8_t* units, size_t count);
  void LinePart(const uint8_t* units, size_t count);
  void Emit();

  Sink sink_;
  LogEntry entry_;          // the entry in progress
  bool pending_ = false;    // entry_ holds lines not yet handed over
  bool bannerOpen_ = false; // inside the banner, before its footer
  bool bannerTail_ = false; // after the footer: one blank line still belongs to it
  std::vector<uint8_t> carry_;  // bytes of an incomplete line (or unit)
  uint64_t offset_ = 0;
  bool started_ = false;    // the byte-order mark at the start was checked
  unsigned problems_ = 0;
};

// Whether an entry is the record QKLogInit writes first in every process
// (">>>... QKLog Init MCF Version(Win) : <version> >>>...").
bool IsProcessStartRecord(const LogEntry& entry);
