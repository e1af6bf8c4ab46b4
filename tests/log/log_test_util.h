// Helpers shared by the log tests: the exact bytes a record should have, the
// files of a folder, blocked archive names (logs are read through
// support/log_text.h).
#pragma once

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "log/log_format.h"
#include "support/log_text.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

namespace qktest {

// The process log's start banner record text and the start of its closing line.
inline constexpr wchar_t kBanner[] =
    L">>>>>>>>>>>>>>>>>>>>>> QKLog Init MCF Version(Win) : 9.8.0.60 >>>>>>>>>>>>>>>>>>>>>>>";
inline constexpr wchar_t kClosing[] = L">>>>>>>>>>>>>>>>>>>>> QKLog Uninit ";

// A scripted clock: `seconds` after half past midnight today (today, so that
// clean-up by date keeps the archives; early, so that a run stays within the
// day).
inline LogTime TodayAt(int seconds) {
  static const FILETIME start = [] {
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wHour = 0;
    now.wMinute = 30;
    now.wSecond = 0;
    now.wMilliseconds = 0;
    FILETIME stamp;
    SystemTimeToFileTime(&now, &stamp);
    return stamp;
  }();
  ULARGE_INTEGER t{{start.dwLowDateTime, start.dwHighDateTime}};
  t.QuadPart += static_cast<ULONGLONG>(seconds) * 10000000ull;
  FILETIME then{t.LowPart, t.HighPart};
  SYSTEMTIME s;
  FileTimeToSystemTime(&then, &s);
  return LogTime{s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond, 0};
}

// A layer path as the library's wide text.
inline std::wstring WideOf(const std::u16string& text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.c_str()), text.size());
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
