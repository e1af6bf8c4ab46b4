// Log folder housekeeping, run by the log engine: clean-up by date when a log
// opens, pruning by count when it rotates. Both work on UTF-16 names through
// the wide directory search and ignore every failure. A path without a
// folder part means the current directory. The rules themselves are in
// housekeeping_rules.h.
#pragma once

#include <string>

// Deletes the dated files of `folder` (its text ends in a separator, or is
// empty for the current directory) that are neither today's nor yesterday's.
void CleanUpByDate(const std::wstring& folder);

// Keeps the ten newest archives of `logPath` in its folder.
void PruneArchives(const std::wstring& logPath);

// The local date (Windows clock and time zone) `daysBack` whole days of 24
// hours before now, "YYYY_MM_DD"; empty when the clock cannot be read.
std::wstring DateText(int daysBack);
