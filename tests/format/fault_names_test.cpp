/*
 * Checks that a fault dump name made from a process start time and id parses back to that start,
 * written with dashes and colons, and to that id. Names differing in any part parse to nothing,
 * and the report file name is the same for writer and reader.
 */
#include "format/fault_names.h"

#include <gtest/gtest.h>

#include <string>

#include "ascii.h"

namespace {

// The dump name the library makes at start, read back by the support tool:
// the process start to the second and the process id.
TEST(FaultNames, DumpNamesAreReadBackAsMade) {
  struct Case {
    DateTime start;
    uint32_t processId;
    const char* name;
    const char* startTime;
  };
  // The cases cover the earliest and latest four-digit years and the smallest and largest 32-bit
  // process ids.
  const Case cases[] = {
      {{2024, 3, 5, 14, 7, 9, 42},
       1234,
       "2024_03_05_14_07_09_Fault_1234.dmp",
       "2024-03-05 14:07:09"},
      {{1601, 1, 1, 0, 0, 0, 0}, 0, "1601_01_01_00_00_00_Fault_0.dmp", "1601-01-01 00:00:00"},
      {{9999, 12, 31, 23, 59, 59, 999},
       4294967295u,
       "9999_12_31_23_59_59_Fault_4294967295.dmp",
       "9999-12-31 23:59:59"},
  };
  for (const Case& c : cases) {
    // Ascii narrows the wide name one byte per unit, as the support tool reads it, before it is
    // parsed.
    std::string name = Ascii(FaultDumpFileName(c.start, c.processId));
    EXPECT_EQ(name, c.name);
    FaultDumpName parsed = ParseFaultDumpName(name);
    EXPECT_TRUE(parsed.matches) << name;
    EXPECT_EQ(parsed.startTime, c.startTime);
    EXPECT_EQ(parsed.processId, c.processId);
  }
}

TEST(FaultNames, OtherNamesSayNothing) {
  const char* names[] = {
      "2024_03_05_14_07_09_Fault_4294967296.dmp",   // above 32 bits
      "2024_03_05_14_07_09_Fault_12345678901.dmp",  // eleven digits
      "2024_03_05_14_07_09_Fault_.dmp",             // no process id
      "2024_03_05_14_07_09_Fault_12a.dmp",
      "2024_03_05_14_07_09_Fault_12.DMP",  // the library writes ".dmp"
      "2024_03_05_14_07_09_Fault_12.dmp.txt",
      "2024_03_05_14_07_09_Crash_12.dmp",
      "2024_03_05_14_07_0x_Fault_12.dmp",
      "2024-03-05_14_07_09_Fault_12.dmp",
      "2024_03_05_14_07_09_Log.txt",
      "crash.dmp",
      "",
  };
  for (const char* name : names) {
    FaultDumpName parsed = ParseFaultDumpName(name);
    EXPECT_FALSE(parsed.matches) << name;
    // A failed parse leaves startTime empty and processId 0, so a caller that skips the matches
    // flag gets no partial values.
    EXPECT_EQ(parsed.startTime, "") << name;
    EXPECT_EQ(parsed.processId, 0u) << name;
  }
}

TEST(FaultNames, TheReportHasOneNameForWriterAndReader) {
  EXPECT_EQ(Ascii(FaultReportFileName()), kFaultReportName);
  EXPECT_EQ(FaultReportFileName(), L"FaultReport.txt");
}

}  // namespace
