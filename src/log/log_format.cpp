/*
 * Fills a LogTime from the system's local clock, field by field, to the millisecond.
 */
#include "log/log_format.h"

#include <windows.h>

LogTime LocalTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LogTime{now.wYear, now.wMonth, now.wDay, now.wHour,
                 now.wMinute, now.wSecond, now.wMilliseconds};
}
