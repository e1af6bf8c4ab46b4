// The rules of log folder housekeeping as pure functions of names, so that
// they can be checked without a folder or a clock. The names themselves (of
// archives, siblings, dated files) are format/log_names.h's; the scans and
// deletions that apply these rules live in housekeeping.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "format/log_names.h"

// Archives of one log that survive a rotation's pruning.
constexpr size_t kArchiveLimit = 10;

// Whether clean-up by date deletes the entry `name`: a dated name whose date
// is neither `today` nor `yesterday` (both "YYYY_MM_DD").
bool IsExpiredByDate(const std::wstring& name, const std::wstring& today,
                     const std::wstring& yesterday);

// The archives to delete so that the `keep` newest remain: the names in
// ascending code-unit order (oldest first, the time stamps having fixed
// width), all but the last `keep` of them.
std::vector<std::wstring> ArchivesToPrune(std::vector<std::wstring> archives,
                                          size_t keep = kArchiveLimit);
