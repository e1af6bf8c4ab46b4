#include "log/log_format.h"

#include <windows.h>

#include <algorithm>

LogTime LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LogTime{now.wYear, now.wMonth, now.wDay, now.wHour,
                 now.wMinute, now.wSecond, now.wMilliseconds};
}

size_t FormatRecordHeader(wchar_t* out, const LogTime& t, unsigned long threadId) {
  size_t n = 0;
  out[n++] = L'#';
  n += PutDateTime(out + n, t, L'-', L' ', L':');
  out[n++] = L'.';
  n += PutNumber(out + n, t.millisecond, 3);
  out[n++] = L'#';
  out[n++] = L'[';
  // "[%d]": the id as a signed 32-bit decimal.
  n += PutNumber(out + n, static_cast<int>(static_cast<unsigned int>(threadId)), 1);
  out[n++] = L']';
  out[n++] = L' ';
  out[n++] = L' ';
  out[n] = L'\0';
  return n;
}

size_t FolderPartLength(const std::wstring& path) {
  size_t last = path.find_last_of(L"/\\");
  return last == std::wstring::npos ? 0 : last + 1;
}

std::wstring ArchiveName(const std::wstring& logPath, const LogTime& t) {
  size_t folder = FolderPartLength(logPath);
  wchar_t stamp[kDateTimeUnits];
  size_t n = PutDateTime(stamp, t, L'_', L'_', L'_');
  stamp[n++] = L'_';

  std::wstring name = logPath.substr(0, folder);
  name.append(stamp, n);
  name.append(logPath, folder, std::wstring::npos);
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}
