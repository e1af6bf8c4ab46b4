#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "port/clock.h"
#include "port/thread.h"

namespace {

// Seconds from 1601-01-01 to 1970-01-01, the two clocks' starts.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

bool Fields(uint64_t wallTicks, LocalFields* fields) {
  time_t seconds = static_cast<time_t>(static_cast<int64_t>(wallTicks / kWallTicksPerSecond) -
                                       kSecondsFrom1601To1970);
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) return false;
  *fields = LocalFields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec};
  return true;
}

}  // namespace

ThreadId CurrentThreadId() {
  // The kernel's id: small, unique among running threads, and the one a
  // debugger or /proc shows (pthread_self is an address).
  thread_local ThreadId id = static_cast<ThreadId>(syscall(SYS_gettid));
  return id;
}

void YieldThread() { sched_yield(); }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

void SleepMilliseconds(unsigned milliseconds) {
  struct timespec wait = {static_cast<time_t>(milliseconds / 1000),
                          static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}

uint64_t MonotonicMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

uint64_t WallClockTicks() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(static_cast<int64_t>(now.tv_sec) + kSecondsFrom1601To1970) *
             kWallTicksPerSecond +
         static_cast<uint64_t>(now.tv_nsec) / 100;
}

// The C library applies the rules for the moment itself; a bias frozen at
// today's value is a Windows habit with no POSIX call behind it.
bool LocalFieldsWithCurrentBias(uint64_t wallTicks, LocalFields* fields) {
  return Fields(wallTicks, fields);
}

bool LocalFieldsAtThatTime(uint64_t wallTicks, LocalFields* fields) {
  return Fields(wallTicks, fields);
}
