// Log folder housekeeping, run by the log engine: clean-up by date when a log
// opens, pruning by count when it rotates. Both ignore every failure.
#pragma once

#include <string>

// Deletes the dated files of `folder` (its text ends in a separator) that are
// neither today's nor yesterday's.
void CleanUpByDate(const std::wstring& folder);

// Keeps the ten newest archives of `logPath` in its folder.
void PruneArchives(const std::wstring& logPath);
