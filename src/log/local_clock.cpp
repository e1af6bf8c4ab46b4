#include "log/local_clock.h"

#include <windows.h>

namespace {

constexpr uint64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
constexpr uint64_t kTicksPerMillisecond = 10000;

uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

LogTime LocalClock::Now() {
  FILETIME utc;
  GetSystemTimeAsFileTime(&utc);
  uint64_t ticks = Ticks(utc);
  // Time zone biases are whole minutes, so a UTC second is a local second.
  uint64_t second = ticks / kTicksPerSecond;
  if (second != second_) {
    FILETIME local;
    SYSTEMTIME fields;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields))
      return LocalTimeNow();
    second_ = second;
    fields_ = LogTime{fields.wYear, fields.wMonth, fields.wDay, fields.wHour,
                      fields.wMinute, fields.wSecond, 0};
  }
  LogTime now = fields_;
  now.millisecond = static_cast<int>(ticks % kTicksPerSecond / kTicksPerMillisecond);
  return now;
}
