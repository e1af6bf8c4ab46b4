#include "log/log_format.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

LogTime LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LogTime{now.wYear, now.wMonth, now.wDay, now.wHour,
                 now.wMinute, now.wSecond, now.wMilliseconds};
}

size_t FormatRecordHeader(wchar_t* out, const LogTime& t, unsigned long threadId) {
  size_t n = FormatRecordTime(out, t);
  n += FormatRecordThread(out + n, threadId);
  out[n] = L'\0';
  return n;
}

namespace {

// The time part up to the second: "#YYYY-MM-DD hh:mm:ss.".
size_t PutRecordSecond(wchar_t* out, const LogTime& t) {
  size_t n = 0;
  out[n++] = L'#';
  n += PutDateTime(out + n, t, L'-', L' ', L':');
  out[n++] = L'.';
  return n;
}

// The milliseconds and the closing "#" after the text of PutRecordSecond.
size_t PutRecordMillisecond(wchar_t* out, const LogTime& t) {
  size_t n = PutNumber(out, t.millisecond, 3);
  out[n++] = L'#';
  return n;
}

}  // namespace

size_t FormatRecordTime(wchar_t* out, const LogTime& t) {
  size_t n = PutRecordSecond(out, t);
  return n + PutRecordMillisecond(out + n, t);
}

size_t RecordTimeText::Format(wchar_t* out, const LogTime& t) {
  bool sameSecond = kept_ && t.year == second_.year && t.month == second_.month &&
                    t.day == second_.day && t.hour == second_.hour &&
                    t.minute == second_.minute && t.second == second_.second;
  if (!sameSecond) {
    units_ = PutRecordSecond(text_, t);
    second_ = t;
    kept_ = true;
  }
  wmemcpy(out, text_, units_);
  return units_ + PutRecordMillisecond(out + units_, t);
}

size_t FormatRecordThread(wchar_t* out, unsigned long threadId) {
  size_t n = 0;
  out[n++] = L'[';
  // "[%d]": the id as a signed 32-bit decimal.
  n += PutNumber(out + n, static_cast<int>(static_cast<unsigned int>(threadId)), 1);
  out[n++] = L']';
  out[n++] = L' ';
  out[n++] = L' ';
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
