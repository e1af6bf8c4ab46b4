// Helpers shared by the log tests: reading log files as UTF-16 and building
// the exact bytes a record should have.
#pragma once

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "log/log_format.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

namespace qktest {


// The file's bytes as UTF-16 units (an odd last byte is dropped).
inline std::wstring ReadUnits(const std::filesystem::path& file) {
  std::vector<unsigned char> bytes = ReadBytes(file);
  std::wstring text(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return text;
}

// Length in bytes of a record with `messageUnits` units written by this thread.
inline size_t RecordBytes(size_t messageUnits) {
  wchar_t header[kRecordHeaderUnits];
  size_t headerUnits = FormatRecordHeader(header, LocalTimeNow(), GetCurrentThreadId());
  return (headerUnits + messageUnits + 2) * sizeof(wchar_t);
}

// The files of a folder (names only), sub-folders left out.
inline std::vector<std::wstring> FileNames(const std::filesystem::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().wstring());
  return names;
}

// Splits the text of a log into its lines (without "\r\n"), dropping U+FEFF
// marks where a file or an opening begins.
inline std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), L'\xFEFF'), line.end());
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// The message of a record line: what follows "]  " after the header.
inline std::wstring MessageOf(const std::wstring& line) {
  size_t close = line.find(L"]  ");
  return close == std::wstring::npos ? std::wstring() : line.substr(close + 3);
}

// Creates folders named as the archives of `logPath` for each second of the
// next `seconds`, so that no archive can be created there meanwhile.
inline std::vector<std::filesystem::path> BlockArchives(const std::wstring& logPath, int seconds) {
  std::vector<std::filesystem::path> blocked;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  for (int s = -1; s <= seconds; ++s) {
    ULARGE_INTEGER at = t;
    at.QuadPart += static_cast<long long>(s) * 10000000LL;
    FILETIME utc{at.LowPart, at.HighPart}, local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, &st);
    LogTime lt{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, 0};
    std::filesystem::path folder = ArchiveName(logPath, lt);
    std::filesystem::create_directory(folder);
    blocked.push_back(folder);
  }
  return blocked;
}

}  // namespace qktest
