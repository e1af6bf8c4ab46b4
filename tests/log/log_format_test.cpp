#include "log/log_format.h"

#include <gtest/gtest.h>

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
