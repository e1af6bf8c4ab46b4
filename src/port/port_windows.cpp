/*
 * Converts wall-clock ticks to local date and time fields on Windows in two ways, and reports the
 * process id.
 */
#include <windows.h>

#include "port/clock.h"
#include "port/thread.h"

namespace {

FILETIME FileTimeOf(uint64_t ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

void Put(const SYSTEMTIME& time, LocalFields* fields) {
  *fields = LocalFields{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

}  // namespace

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool LocalFieldsWithCurrentBias(uint64_t wallTicks, LocalFields* fields) {
  FILETIME utc = FileTimeOf(wallTicks);
  FILETIME local;
  SYSTEMTIME time;
  // FileTimeToLocalFileTime applies the bias in force now, whatever the date of the reading.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return false;
  Put(time, fields);
  return true;
}

bool LocalFieldsAtThatTime(uint64_t wallTicks, LocalFields* fields) {
  FILETIME then = FileTimeOf(wallTicks);
  SYSTEMTIME utc, local;
  // A null time zone means the current one, whose rules give the bias for that date.
  if (!FileTimeToSystemTime(&then, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return false;
  Put(local, fields);
  return true;
}
