// The clocks of the log engine: a monotonic count of milliseconds for
// time-outs, and the wall clock with the local date and time of day.
// On Windows these are the system's own clock and time zone rules (the ones
// GetLocalTime follows), never the C runtime's, which follows the TZ variable
// when it is set; elsewhere the C library's.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>

// The wall clock counts 100-nanosecond units since 1601-01-01 UTC (a FILETIME).
constexpr uint64_t kWallTicksPerSecond = 10000000;

// Milliseconds since some fixed moment (the system's start on Windows).
uint64_t MonotonicMilliseconds();
// The wall clock now.
uint64_t WallClockTicks();

#ifdef _WIN32
// Read for every batch of records: inline, as the engine called them itself.
inline uint64_t MonotonicMilliseconds() { return GetTickCount64(); }
inline uint64_t WallClockTicks() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}
#endif

// A local date and time of day, in the calendar's own numbers.
struct LocalFields {
  int year;
  int month;  // 1..12
  int day;    // 1..31
  int hour;
  int minute;
  int second;
};

// The local time of a wall clock reading, with the time zone's bias as it
// stands now (as GetLocalTime applies it: a reading in another season is
// moved by today's bias). False when it cannot be worked out.
bool LocalFieldsWithCurrentBias(uint64_t wallTicks, LocalFields* fields);
// The local time of a wall clock reading, with the bias that the time zone's
// rules give for that moment. False when it cannot be worked out.
bool LocalFieldsAtThatTime(uint64_t wallTicks, LocalFields* fields);
