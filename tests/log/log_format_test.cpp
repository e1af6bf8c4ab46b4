#include "log/log_format.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "log/local_clock.h"

namespace {

TEST(LogFormat, RecordHeader) {
  struct Case {
    LogTime time;
    unsigned long thread;
    const wchar_t* header;
  } cases[] = {
      {{2024, 3, 5, 14, 7, 9, 42}, 5120, L"#2024-03-05 14:07:09.042#[5120]  "},
      {{1999, 12, 31, 23, 59, 59, 999}, 0, L"#1999-12-31 23:59:59.999#[0]  "},
      {{2026, 1, 1, 0, 0, 0, 0}, 4294967295ul, L"#2026-01-01 00:00:00.000#[-1]  "},  // "%d" of a DWORD
      {{10000, 1, 2, 3, 4, 5, 6}, 7, L"#10000-01-02 03:04:05.006#[7]  "},
  };
  for (const Case& c : cases) {
    wchar_t out[kRecordHeaderUnits];
    size_t n = FormatRecordHeader(out, c.time, c.thread);
    EXPECT_STREQ(out, c.header);
    EXPECT_EQ(n, wcslen(c.header));
  }
}

// The kept text must follow every field, not only the seconds: a reading
// that differs from the last in any field, backwards included, is made anew.
TEST(LogFormat, RecordTimeTextOfSuccessiveReadings) {
  const LogTime readings[] = {
      {2024, 3, 5, 14, 7, 9, 42},   {2024, 3, 5, 14, 7, 9, 43},   {2024, 3, 5, 14, 7, 9, 999},
      {2024, 3, 5, 14, 7, 10, 0},   {2024, 3, 5, 14, 8, 10, 0},   {2024, 3, 5, 15, 8, 10, 1},
      {2024, 3, 6, 15, 8, 10, 1},   {2024, 4, 6, 15, 8, 10, 1},   {2025, 4, 6, 15, 8, 10, 1},
      {2024, 3, 5, 14, 7, 9, 500},  {2024, 3, 5, 14, 7, 9, 5},    {10000, 1, 2, 3, 4, 5, 6},
      {2024, 3, 5, 14, 7, 9, 5},
  };
  RecordTimeText text;
  for (const LogTime& t : readings) {
    wchar_t expected[kRecordHeaderUnits], out[kRecordHeaderUnits];
    size_t expectedUnits = FormatRecordTime(expected, t);
    size_t units = text.Format(out, t);
    EXPECT_EQ(std::wstring(out, units), std::wstring(expected, expectedUnits))
        << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":"
        << t.second << "." << t.millisecond;
  }
}

// The engine's clock against the system's own local time, read around it,
// over two changes of the second (where the clock makes its fields anew).
TEST(LogFormat, LocalClockReadsTheLocalTime) {
  auto millisecondOfDay = [](const LogTime& t) {
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  };
  LocalClock clock;
  int secondsSeen = 0, lastSecond = -1;
  for (int i = 0; secondsSeen < 3; ++i) {
    LogTime before = LocalTimeNow();
    LogTime now = clock.Now();
    LogTime after = LocalTimeNow();
    if (before.day != after.day) continue;  // midnight passed: nothing to compare
    ASSERT_EQ(now.year, before.year);
    ASSERT_EQ(now.month, before.month);
    ASSERT_EQ(now.day, before.day);
    ASSERT_LE(millisecondOfDay(before), millisecondOfDay(now)) << i;
    ASSERT_LE(millisecondOfDay(now), millisecondOfDay(after)) << i;
    if (now.second != lastSecond) ++secondsSeen;
    lastSecond = now.second;
    Sleep(1);
  }
}

TEST(LogFormat, ArchiveNames) {
  LogTime t{2024, 3, 5, 14, 7, 9, 500};
  struct Case {
    const wchar_t* log;
    const wchar_t* archive;
  } cases[] = {
      {L"C:\\App\\Log\\Log.txt", L"C:\\App\\Log\\2024_03_05_14_07_09_Log.txt"},
      {L"C:/App/Log/Log.txt", L"C:\\App\\Log\\2024_03_05_14_07_09_Log.txt"},
      {L"C:\\App/Log\\x.log", L"C:\\App\\Log\\2024_03_05_14_07_09_x.log"},
      {L"Log.txt", L"2024_03_05_14_07_09_Log.txt"},
      {L"D:\\\x65E5\x672C\\\x0416.txt", L"D:\\\x65E5\x672C\\2024_03_05_14_07_09_\x0416.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveName(c.log, t), c.archive);
  // The stamp and its "_" are always 20 characters.
  EXPECT_EQ(ArchiveName(L"a", {2024, 1, 1, 0, 0, 0, 0}).size(), 21u);
}

TEST(LogFormat, FolderPart) {
  EXPECT_EQ(FolderPartLength(L"C:\\a\\b.txt"), 5u);
  EXPECT_EQ(FolderPartLength(L"a/b\\c"), 4u);
  EXPECT_EQ(FolderPartLength(L"name"), 0u);
  EXPECT_EQ(FolderPartLength(L""), 0u);
}

}  // namespace
