// Also covers port_windows.cpp and port_posix.cpp.
#include "port/clock.h"
#include "port/lock.h"
#include "port/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

uint64_t TicksOfUnixSeconds(int64_t seconds) {
  return static_cast<uint64_t>(seconds + kSecondsFrom1601To1970) * kWallTicksPerSecond;
}

// The local fields less the UTC ones of the moment (the C runtime's gmtime
// knows no time zone): the time zone's bias at that moment, in seconds. The
// two dates are at most a day apart.
int64_t BiasSeconds(const LocalFields& local, int64_t unixSeconds) {
  time_t seconds = static_cast<time_t>(unixSeconds);
  std::tm utc = *std::gmtime(&seconds);
  int utcDate[] = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday};
  int localDate[] = {local.year, local.month, local.day};
  int days = std::equal(localDate, localDate + 3, utcDate)                                  ? 0
             : std::lexicographical_compare(utcDate, utcDate + 3, localDate, localDate + 3) ? 1
                                                                                            : -1;
  return days * 86400 + (local.hour - utc.tm_hour) * 3600 + (local.minute - utc.tm_min) * 60 +
         (local.second - utc.tm_sec);
}

TEST(PortThread, IdsTellRunningThreadsApartAndStayPut) {
  ThreadId mine = CurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(CurrentThreadId(), mine);
  ThreadId other = 0;
  std::thread([&] { other = CurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
  EXPECT_NE(CurrentProcessId(), 0u);
}

TEST(PortThread, SleepPassesOnTheMonotonicClock) {
  uint64_t before = MonotonicMilliseconds();
  SleepMilliseconds(60);
  uint64_t slept = MonotonicMilliseconds() - before;
  // Windows' tick count moves in steps of up to 16 ms.
  EXPECT_GE(slept, 44u);
  EXPECT_LT(slept, 10000u);
}

// TryEnter refuses while another thread holds the lock, HeldBy names the
// holder and nobody else, and both change as the lock changes hands.
TEST(PortLock, TryEnterAndHolderFollowTheLock) {
  Lock lock;
  EXPECT_FALSE(lock.HeldBy(CurrentThreadId()));
  std::atomic<int> step{0};
  std::atomic<ThreadId> holder{0};
  std::thread other([&] {
    lock.Enter();
    holder = CurrentThreadId();
    step = 1;
    while (step.load() != 2) YieldThread();
    lock.Leave();
    step = 3;
  });
  while (step.load() != 1) YieldThread();
  EXPECT_FALSE(lock.TryEnter());
  EXPECT_TRUE(lock.HeldBy(holder.load()));
  EXPECT_FALSE(lock.HeldBy(CurrentThreadId()));
  step = 2;
  while (step.load() != 3) YieldThread();
  other.join();
  EXPECT_FALSE(lock.HeldBy(holder.load()));
  ASSERT_TRUE(lock.TryEnter());
  EXPECT_TRUE(lock.HeldBy(CurrentThreadId()));
  lock.Leave();
  EXPECT_FALSE(lock.HeldBy(CurrentThreadId()));
}

// Two threads hand a turn back and forth through one lock and a condition
// each: every hand-over must wake the other side, or the test hangs and
// times out; a count changed outside the lock would come out wrong.
TEST(PortCondition, WakesTheWaiterForEveryHandOver) {
  constexpr int kRounds = 2000;
  Lock lock;
  Condition turnOfA, turnOfB;
  bool aToMove = true;
  int count = 0;
  auto play = [&](bool isA) {
    for (int round = 0; round < kRounds; ++round) {
      LockHold hold(lock);
      while (aToMove != isA) (isA ? turnOfA : turnOfB).Wait(lock);
      EXPECT_TRUE(lock.HeldBy(CurrentThreadId()));
      ++count;
      aToMove = !isA;
      (isA ? turnOfB : turnOfA).WakeOne();
    }
  };
  std::thread b(play, false);
  play(true);
  b.join();
  EXPECT_EQ(count, 2 * kRounds);
}

TEST(PortClock, WallClockCountsFrom1601) {
  int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  uint64_t ticks = WallClockTicks();
  int64_t after = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  EXPECT_GE(ticks, TicksOfUnixSeconds(before));
  EXPECT_LT(ticks, TicksOfUnixSeconds(after + 1));
}

// Whatever the machine's time zone: the local fields differ from the UTC ones
// by whole minutes, less than a day, and now both readings agree.
TEST(PortClock, LocalFieldsAreTheMomentMovedByAZoneBias) {
  const int64_t moments[] = {
      951782400,   // 2000-02-29 00:00:00, a leap day
      1719791999,  // 2024-06-30 23:59:59, summer in the north
      1735689599,  // 2024-12-31 23:59:59, the last second of a year
      4102444800,  // 2100-01-01, past 32-bit seconds
  };
  for (int64_t moment : moments) {
    for (bool currentBias : {true, false}) {
      LocalFields fields{};
      uint64_t ticks = TicksOfUnixSeconds(moment) + 1234567;  // the fraction is dropped
      ASSERT_TRUE(currentBias ? LocalFieldsWithCurrentBias(ticks, &fields)
                              : LocalFieldsAtThatTime(ticks, &fields))
          << moment;
      int64_t bias = BiasSeconds(fields, moment);
      EXPECT_EQ(bias % 60, 0) << moment << " bias " << bias;
      EXPECT_LT(bias < 0 ? -bias : bias, 86400) << moment;
    }
  }
  uint64_t now = WallClockTicks();
  LocalFields current{}, atThatTime{};
  ASSERT_TRUE(LocalFieldsWithCurrentBias(now, &current));
  ASSERT_TRUE(LocalFieldsAtThatTime(now, &atThatTime));
  int64_t nowSeconds = static_cast<int64_t>(now / kWallTicksPerSecond) - kSecondsFrom1601To1970;
  EXPECT_EQ(BiasSeconds(current, nowSeconds), BiasSeconds(atThatTime, nowSeconds));
}

#ifndef _WIN32
// Natively the C library's zone applies: in a zone of a known fixed bias the
// fields are exactly the moment moved by it.
TEST(PortClock, FixedZonesGiveExactFields) {
  const char* saved = std::getenv("TZ");
  std::string restore = saved != nullptr ? saved : "";
  struct Zone {
    const char* tz;
    int64_t biasSeconds;
  };
  for (Zone zone : {Zone{"UTC0", 0}, Zone{"<+0530>-5:30", 19800}, Zone{"<-0330>3:30", -12600}}) {
    setenv("TZ", zone.tz, 1);
    tzset();
    LocalFields fields{};
    ASSERT_TRUE(LocalFieldsAtThatTime(TicksOfUnixSeconds(1735689599), &fields)) << zone.tz;
    EXPECT_EQ(BiasSeconds(fields, 1735689599), zone.biasSeconds) << zone.tz;
  }
  LocalFields utc{};
  setenv("TZ", "UTC0", 1);
  tzset();
  ASSERT_TRUE(LocalFieldsWithCurrentBias(TicksOfUnixSeconds(951782400), &utc));
  EXPECT_EQ(utc.year, 2000);
  EXPECT_EQ(utc.month, 2);
  EXPECT_EQ(utc.day, 29);
  EXPECT_EQ(utc.hour + utc.minute + utc.second, 0);
  if (saved != nullptr) {
    setenv("TZ", restore.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
#endif

}  // namespace
