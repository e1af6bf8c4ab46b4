// The text of a log record's header and the names of archives: pure functions
// of a time, a thread id and a path, so they can be checked without a clock.
#pragma once

#include <cstddef>
#include <string>

#include "base/date_time_text.h"

// The engine's clock reading.
using LogTime = DateTime;

// Local time now, to the millisecond.
LogTime LocalTimeNow();

// Room for the longest record header, terminator included.
constexpr size_t kRecordHeaderUnits = 64;

// "#YYYY-MM-DD hh:mm:ss.mmm#[<thread id>]  " into `out` (kRecordHeaderUnits
// units); returns its length in units.
size_t FormatRecordHeader(wchar_t* out, const LogTime& time, unsigned long threadId);
// The header's two parts, for records that share a time: "#YYYY-MM-DD
// hh:mm:ss.mmm#" and "[<thread id>]  ". Each returns its length in units and
// adds no terminator.
size_t FormatRecordTime(wchar_t* out, const LogTime& time);
size_t FormatRecordThread(wchar_t* out, unsigned long threadId);

// FormatRecordTime for a clock's successive readings: the text up to the
// second is kept and made again only when the second changes.
class RecordTimeText {
 public:
  // The time part for `time` into `out`; returns its length in units.
  size_t Format(wchar_t* out, const LogTime& time);

 private:
  LogTime second_{};  // the reading the kept text was made for, milliseconds aside
  bool kept_ = false;
  wchar_t text_[kRecordHeaderUnits] = {};
  size_t units_ = 0;  // up to and including the "." before the milliseconds
};

// Length of the folder part of a path: up to and including its last "/" or
// "\", 0 when it has neither.
size_t FolderPartLength(const std::wstring& path);

// The archive of `logPath` made at `time`: folder part, "YYYY_MM_DD_hh_mm_ss",
// "_", file name part; every "/" turned into "\".
std::wstring ArchiveName(const std::wstring& logPath, const LogTime& time);
