/*
 * Builds and takes apart the names of a log's files. An archive name is the log path with a time
 * stamp and "_" inserted after its folder part. A sibling name puts a process id before the file
 * name's extension. The checks split names at the same points the builders use: FolderPartLength
 * for archives and SiblingSplit for siblings.
 */
#include "format/log_names.h"

#include <algorithm>

#include "format/date_shape.h"

size_t FolderPartLength(const std::wstring& path) {
  size_t last = path.find_last_of(L"/\\");
  return last == std::wstring::npos ? 0 : last + 1;
}

std::wstring ArchiveName(const std::wstring& logPath, const DateTime& t) {
  size_t folder = FolderPartLength(logPath);
  wchar_t stamp[kDateTimeUnits];
  size_t n = PutDateTime(stamp, t, L'_', L'_', L'_');
  // The "_" after the stamp separates it from the file name, so "C:\Log\Log.txt" becomes "C:\Log\"
  // + stamp + "_Log.txt".
  stamp[n++] = L'_';

  std::wstring name = logPath.substr(0, folder);
  name.append(stamp, n);
  name.append(logPath, folder, std::wstring::npos);
  // Separators are unified only after assembly, and FolderPartLength accepts both kinds, so a path
  // written with "/" still splits at its last separator.
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}

bool IsArchiveOf(const std::wstring& name, const std::wstring& logFileName) {
  // The prefix is skipped by count and never checked: any 20 units followed by exactly "Log.txt"
  // match, and the name must be longer than the prefix.
  return name.size() > kArchivePrefixUnits &&
         name.compare(kArchivePrefixUnits, std::wstring::npos, logFileName) == 0;
}

std::optional<std::string> ArchiveLogName(const std::string& fileName) {
  static_assert(sizeof kStampShape - 1 + 1 == kArchivePrefixUnits, "stamp and its \"_\"");
  // Needs at least one unit after the prefix, the digit shape at the start and "_" as the 20th
  // character.
  if (fileName.size() <= kArchivePrefixUnits || !StartsWithShape(fileName, kStampShape) ||
      fileName[kArchivePrefixUnits - 1] != '_')
    return std::nullopt;
  return fileName.substr(kArchivePrefixUnits);
}

std::wstring FormatDateText(int year, int month, int day) {
  wchar_t text[kDateTimeUnits];
  size_t units = PutDate(text, DateTime{year, month, day, 0, 0, 0, 0}, L'_');
  return std::wstring(text, units);
}

bool IsDatedName(const std::wstring& name) { return StartsWithShape(name, kDateShape); }

namespace {

// Where the process id goes: before the extension, or at the end.
size_t SiblingSplit(const std::wstring& logFileName) {
  // The last dot decides, so "a.b.txt" gets its id before ".txt", and "Journal" splits at its end.
  size_t dot = logFileName.rfind(L'.');
  return dot == std::wstring::npos ? logFileName.size() : dot;
}

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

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
  // The strict comparison, together with the digit loop below, needs at least one digit. For
  // "Log.1234.txt" against "Log.txt", the stem is "Log.", the extension ".txt" and the middle
  // "1234".
  if (name.size() <= stem.size() + extension.size()) return false;
  if (name.compare(0, stem.size(), stem) != 0) return false;
  if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) return false;
  for (size_t i = stem.size(); i < name.size() - extension.size(); ++i)
    if (!IsAsciiDigit(name[i])) return false;
  return true;
}
