/*
 * Applies the housekeeping rules to names alone. Date expiry compares the first ten units of a
 * dated name with today and yesterday, and pruning sorts the archives and drops all but the last
 * `keep`.
 */
#include "log/housekeeping_rules.h"

#include <algorithm>

bool IsExpiredByDate(const std::wstring& name, const std::wstring& today,
                     const std::wstring& yesterday) {
  if (!IsDatedName(name)) return false;
  std::wstring date = name.substr(0, 10);
  return date != today && date != yesterday;
}

std::vector<std::wstring> ArchivesToPrune(std::vector<std::wstring> archives, size_t keep) {
  if (archives.size() <= keep) return {};
  std::sort(archives.begin(), archives.end());
  archives.resize(archives.size() - keep);
  return archives;
}
