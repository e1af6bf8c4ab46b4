// The rules of log folder housekeeping as pure functions of names, so that
// they can be checked without a folder or a clock. The scans and deletions
// that apply them live in housekeeping.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Archives are named "YYYY_MM_DD_hh_mm_ss_" followed by the log's file name.
constexpr size_t kArchivePrefixUnits = 20;
// Archives of one log that survive a rotation's pruning.
constexpr size_t kArchiveLimit = 10;

// "YYYY_MM_DD" of a calendar date (the year is written with at least four digits).
std::wstring FormatDateText(int year, int month, int day);

// True when the name begins with a date: four digits, "_", two digits, "_",
// two digits (ASCII digits only). Nothing after those ten units is examined.
bool IsDatedName(const std::wstring& name);

// Whether clean-up by date deletes the entry `name`: a dated name whose date
// is neither `today` nor `yesterday` (both "YYYY_MM_DD").
bool IsExpiredByDate(const std::wstring& name, const std::wstring& today,
                     const std::wstring& yesterday);

// True when `name` is an archive of the log file `logFileName`: longer than
// the archive prefix and, from the 21st unit on, equal to the file name
// exactly (case-sensitive). The prefix itself is not examined.
bool IsArchiveOf(const std::wstring& name, const std::wstring& logFileName);

// The archives to delete so that the `keep` newest remain: the names in
// ascending code-unit order (oldest first, the time stamps having fixed
// width), all but the last `keep` of them.
std::vector<std::wstring> ArchivesToPrune(std::vector<std::wstring> archives,
                                          size_t keep = kArchiveLimit);

// A process that finds a log held by another process writes a sibling of it
// instead: the file name with ".<process id>" before its extension (the part
// from the last "."), or at the end when it has none. "Log.txt" of process
// 1234 becomes "Log.1234.txt"; "Journal" becomes "Journal.1234".
std::wstring SiblingFileName(const std::wstring& logFileName, unsigned long processId);

// True when `name` is a sibling of the log file `logFileName` (of any process).
bool IsSiblingOf(const std::wstring& name, const std::wstring& logFileName);
