// Log folder housekeeping, run by the log engine: clean-up by date when a log
// opens, pruning by count when it rotates. Both work on UTF-16 names through
// the wide directory search and ignore every failure. A path without a
// folder part means the current directory. The rules themselves are in
// housekeeping_rules.h.
#pragma once

#include <string>

#include "fileio/file_system.h"
#include "log/log_format.h"

// Deletes the dated files of `folder` (its text ends in a separator, or is
// empty for the current directory) that are neither today's nor yesterday's.
void CleanUpByDate(FileSystem& files, const std::wstring& folder);
inline void CleanUpByDate(const std::wstring& folder) { CleanUpByDate(DefaultFileSystem(), folder); }

// Keeps the ten newest archive files of `logPath` in its folder; folders
// named like archives are neither counted nor touched.
void PruneArchives(FileSystem& files, const std::wstring& logPath);
inline void PruneArchives(const std::wstring& logPath) { PruneArchives(DefaultFileSystem(), logPath); }

// Siblings of `logPath` left by processes that have ended (files no process
// holds any more) are renamed to archives of themselves made at `now`, so
// that the two rules above take care of them. Before that, an archive step
// their killed writer left is put right and a record cut at the end goes
// (archive_recovery.h); a sibling left with nothing in it is deleted. A
// sibling still held by its process cannot be renamed and stays.
void ArchiveStaleSiblings(FileSystem& files, const std::wstring& logPath, const LogTime& now);

// The local date (Windows clock and time zone) `daysBack` whole days of 24
// hours before now, "YYYY_MM_DD"; empty when the clock cannot be read.
std::wstring DateText(int daysBack);
