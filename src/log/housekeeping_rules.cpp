#include "log/housekeeping_rules.h"

#include <algorithm>

#include "base/date_time_text.h"

namespace {

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

std::wstring FormatDateText(int year, int month, int day) {
  wchar_t text[kDateTimeUnits];
  size_t units = PutDate(text, DateTime{year, month, day, 0, 0, 0, 0}, L'_');
  return std::wstring(text, units);
}

bool IsDatedName(const std::wstring& name) {
  static const wchar_t kPattern[] = L"dddd_dd_dd";
  constexpr size_t kDateUnits = sizeof kPattern / sizeof kPattern[0] - 1;
  if (name.size() < kDateUnits) return false;
  for (size_t i = 0; i < kDateUnits; ++i) {
    bool ok = kPattern[i] == L'd' ? IsAsciiDigit(name[i]) : name[i] == kPattern[i];
    if (!ok) return false;
  }
  return true;
}

bool IsExpiredByDate(const std::wstring& name, const std::wstring& today,
                     const std::wstring& yesterday) {
  if (!IsDatedName(name)) return false;
  std::wstring date = name.substr(0, 10);
  return date != today && date != yesterday;
}

bool IsArchiveOf(const std::wstring& name, const std::wstring& logFileName) {
  return name.size() > kArchivePrefixUnits &&
         name.compare(kArchivePrefixUnits, std::wstring::npos, logFileName) == 0;
}

std::vector<std::wstring> ArchivesToPrune(std::vector<std::wstring> archives, size_t keep) {
  if (archives.size() <= keep) return {};
  std::sort(archives.begin(), archives.end());
  archives.resize(archives.size() - keep);
  return archives;
}

namespace {

// Where the process id goes: before the extension, or at the end.
size_t SiblingSplit(const std::wstring& logFileName) {
  size_t dot = logFileName.rfind(L'.');
  return dot == std::wstring::npos ? logFileName.size() : dot;
}

}  // namespace

std::wstring SiblingFileName(const std::wstring& logFileName, unsigned long processId) {
  size_t split = SiblingSplit(logFileName);
  return logFileName.substr(0, split) + L'.' + std::to_wstring(processId) +
         logFileName.substr(split);
}

bool IsSiblingOf(const std::wstring& name, const std::wstring& logFileName) {
  size_t split = SiblingSplit(logFileName);
  std::wstring stem = logFileName.substr(0, split) + L'.';
  std::wstring extension = logFileName.substr(split);
  if (name.size() <= stem.size() + extension.size()) return false;
  if (name.compare(0, stem.size(), stem) != 0) return false;
  if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return false;
  for (size_t i = stem.size(); i < name.size() - extension.size(); ++i)
    if (!IsAsciiDigit(name[i])) return false;
  return true;
}
