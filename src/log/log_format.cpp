#include "log/log_format.h"

#include <windows.h>

#include <algorithm>

namespace {

// Writes `value` as at least `width` decimal digits; returns the units written.
size_t PutDecimal(wchar_t* out, unsigned long value, int width) {
  wchar_t digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < width) digits[count++] = L'0';
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return static_cast<size_t>(count);
}

// Signed fields of a time: a negative one (never from the clock) keeps its sign.
size_t PutField(wchar_t* out, int value, int width) {
  if (value >= 0) return PutDecimal(out, static_cast<unsigned long>(value), width);
  out[0] = L'-';
  return 1 + PutDecimal(out + 1, static_cast<unsigned long>(-(long long)value), width - 1);
}

// "YYYY<d>MM<d>DD<m>hh<t>mm<t>ss": the date and time of records and archives.
size_t PutDateTime(wchar_t* out, const LogTime& t, wchar_t dateSeparator, wchar_t middle,
                   wchar_t timeSeparator) {
  size_t n = PutField(out, t.year, 4);
  out[n++] = dateSeparator;
  n += PutField(out + n, t.month, 2);
  out[n++] = dateSeparator;
  n += PutField(out + n, t.day, 2);
  out[n++] = middle;
  n += PutField(out + n, t.hour, 2);
  out[n++] = timeSeparator;
  n += PutField(out + n, t.minute, 2);
  out[n++] = timeSeparator;
  n += PutField(out + n, t.second, 2);
  return n;
}

}  // namespace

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
  n += PutField(out + n, t.millisecond, 3);
  out[n++] = L'#';
  out[n++] = L'[';
  // "[%d]": the id as a signed 32-bit decimal.
  n += PutField(out + n, static_cast<int>(static_cast<unsigned int>(threadId)), 1);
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
  wchar_t stamp[64];
  size_t n = PutDateTime(stamp, t, L'_', L'_', L'_');
  stamp[n++] = L'_';

  std::wstring name = logPath.substr(0, folder);
  name.append(stamp, n);
  name.append(logPath, folder, std::wstring::npos);
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}
