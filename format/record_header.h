// The header in front of every log record, "#YYYY-MM-DD hh:mm:ss.mmm#[<thread
// id>]  ": made by the engine in UTF-16 and parsed by the readers from the
// line's ASCII start. Pure functions of a time and a thread id, so they can be
// checked without a clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/date_time_text.h"

// Room for the longest record header, terminator included.
constexpr size_t kRecordHeaderUnits = 64;

// "#YYYY-MM-DD hh:mm:ss.mmm#[<thread id>]  " into `out` (kRecordHeaderUnits
// units); returns its length in units.
size_t FormatRecordHeader(wchar_t* out, const DateTime& time, unsigned long threadId);
// The header's two parts, for records that share a time: "#YYYY-MM-DD
// hh:mm:ss.mmm#" and "[<thread id>]  ". Each returns its length in units and
// adds no terminator.
size_t FormatRecordTime(wchar_t* out, const DateTime& time);
size_t FormatRecordThread(wchar_t* out, unsigned long threadId);

// FormatRecordTime for a clock's successive readings: the text up to the
// second is kept and made again only when the second changes.
class RecordTimeText {
 public:
  // The time part for `time` into `out`; returns its length in units.
  size_t Format(wchar_t* out, const DateTime& time);

 private:
  DateTime second_{};  // the reading the kept text was made for, milliseconds aside
  bool kept_ = false;
  wchar_t text_[kRecordHeaderUnits] = {};
  size_t units_ = 0;  // up to and including the "." before the milliseconds
};

// Whether a line (UTF-8, no line end) begins with a record header
// "#YYYY-MM-DD hh:mm:ss.mmm#[<thread>]  "; the thread id goes to *thread.
bool ParseRecordHeader(const char* line, size_t size, int64_t* thread);
