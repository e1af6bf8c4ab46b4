#include "format/log_names.h"

#include <gtest/gtest.h>

#include <string>

#include "ascii.h"

namespace {

// The archive the engine names, as the clean-up and the readers take it back:
// the log it belongs to, its date, its place among the folder's files.
TEST(LogNames, ArchivesAreReadBackAsTheEngineNamedThem) {
  struct Case {
    std::wstring logPath;
    DateTime time;
    std::wstring archive;  // the whole path the engine makes
  };
  const Case cases[] = {
      {L"C:\\Logs\\Log.txt", {2024, 3, 5, 14, 7, 9, 42}, L"C:\\Logs\\2024_03_05_14_07_09_Log.txt"},
      {L"C:/Logs/sub/Log.txt",
       {2024, 12, 31, 23, 59, 59, 999},
       L"C:\\Logs\\sub\\2024_12_31_23_59_59_Log.txt"},
      {L"Log", {1601, 1, 1, 0, 0, 0, 0}, L"1601_01_01_00_00_00_Log"},
      {L"D:\\x\\2023_01_01_00_00_00_Log.txt",
       {2024, 1, 2, 3, 4, 5, 6},
       L"D:\\x\\2024_01_02_03_04_05_2023_01_01_00_00_00_Log.txt"},  // a dated log name stays whole
  };
  for (const Case& c : cases) {
    std::wstring archive = ArchiveName(c.logPath, c.time);
    EXPECT_EQ(archive, c.archive);
    std::wstring fileName = archive.substr(FolderPartLength(archive));
    std::wstring logFileName = c.logPath.substr(FolderPartLength(c.logPath));
    EXPECT_TRUE(IsArchiveOf(fileName, logFileName)) << Ascii(fileName);
    EXPECT_FALSE(IsArchiveOf(fileName, logFileName + L"x")) << Ascii(fileName);
    EXPECT_EQ(ArchiveLogName(Ascii(fileName)), Ascii(logFileName));
    EXPECT_TRUE(IsDatedName(fileName));
    int year = static_cast<int>(c.time.year);
    EXPECT_EQ(fileName.substr(0, 10), FormatDateText(year, c.time.month, c.time.day));
    // A live file is no archive, unless its own name carries a stamp.
    if (!IsDatedName(logFileName)) {
      EXPECT_EQ(ArchiveLogName(Ascii(logFileName)), std::nullopt) << Ascii(logFileName);
    }
  }
}

TEST(LogNames, NamesWithoutAWholeStampAreNoArchives) {
  const char* names[] = {
      "2024_03_05_14_07_09_",     // a stamp and no log
      "2024_03_05_14_07_09Log",   // no "_" after the stamp
      "2024_03_05_14_07_0x_Log",  // a letter in the stamp
      "2024-03-05_14_07_09_Log",  // dashes
      "2024_03_05_Fault_1.dmp",   // a date alone
      "Log.txt",
      "",
  };
  for (const char* name : names) EXPECT_EQ(ArchiveLogName(name), std::nullopt) << name;
}

// A sibling is found again for its log, whichever process wrote it, and for
// no other log.
TEST(LogNames, SiblingsAreReadBackForTheirLogOnly) {
  struct Case {
    std::wstring log;
    unsigned long processId;
    std::wstring sibling;
    std::wstring otherLog;
  };
  const Case cases[] = {
      {L"Log.txt", 1234, L"Log.1234.txt", L"Log.log"},
      {L"Log.txt", 0, L"Log.0.txt", L"Lo.txt"},
      {L"Journal", 4294967295ul, L"Journal.4294967295", L"Journal.txt"},
      {L"a.b.txt", 7, L"a.b.7.txt", L"a.txt"},
  };
  for (const Case& c : cases) {
    std::wstring sibling = SiblingFileName(c.log, c.processId);
    EXPECT_EQ(sibling, c.sibling);
    EXPECT_TRUE(IsSiblingOf(sibling, c.log)) << Ascii(sibling);
    EXPECT_FALSE(IsSiblingOf(sibling, c.otherLog)) << Ascii(sibling);
    EXPECT_FALSE(IsSiblingOf(c.log, c.log)) << Ascii(c.log);
    EXPECT_FALSE(IsDatedName(sibling));
  }
}

}  // namespace
