// The names of a log's files, as the engine makes them and as the clean-up
// and the readers take them apart: the archives ("YYYY_MM_DD_hh_mm_ss_"
// followed by the log's file name), the siblings another process writes
// ("Log.1234.txt"), and the date in front of dated names. The engine works in
// UTF-16 paths, the readers in UTF-8 file names; both go through here, so a
// name the one makes is a name the other recognises.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "format/date_time_text.h"

// Archives are named "YYYY_MM_DD_hh_mm_ss_" followed by the log's file name.
constexpr size_t kArchivePrefixUnits = 20;

// Length of the folder part of a path: up to and including its last "/" or
// "\", 0 when it has neither.
size_t FolderPartLength(const std::wstring& path);

// The archive of `logPath` made at `time`: folder part, "YYYY_MM_DD_hh_mm_ss",
// "_", file name part; every "/" turned into "\".
std::wstring ArchiveName(const std::wstring& logPath, const DateTime& time);

// True when `name` is an archive of the log file `logFileName`: longer than
// the archive prefix and, from the 21st unit on, equal to the file name
// exactly (case-sensitive). The prefix itself is not examined.
bool IsArchiveOf(const std::wstring& name, const std::wstring& logFileName);

// The log name an archive belongs to: what follows a 20-character time-stamp
// prefix "dddd_dd_dd_dd_dd_dd_"; nothing when `fileName` is not so named.
std::optional<std::string> ArchiveLogName(const std::string& fileName);

// "YYYY_MM_DD" of a calendar date (the year is written with at least four digits).
std::wstring FormatDateText(int year, int month, int day);

// True when the name begins with a date: four digits, "_", two digits, "_",
// two digits (ASCII digits only). Nothing after those ten units is examined.
bool IsDatedName(const std::wstring& name);

// A process that finds a log held by another process writes a sibling of it
// instead: the file name with ".<process id>" before its extension (the part
// from the last "."), or at the end when it has none. "Log.txt" of process
// 1234 becomes "Log.1234.txt"; "Journal" becomes "Journal.1234".
std::wstring SiblingFileName(const std::wstring& logFileName, unsigned long processId);

// True when `name` is a sibling of the log file `logFileName` (of any process).
bool IsSiblingOf(const std::wstring& name, const std::wstring& logFileName);
