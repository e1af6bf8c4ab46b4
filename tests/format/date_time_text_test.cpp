/*
 * Checks the date and time writers: PutNumber against snprintf's zero-padded "%0*lld" output for
 * each width and sign, in both char and wchar_t buffers, and PutDate, PutDateTime and
 * PutHourMinute on one fixed time with whatever separators the caller passes.
 */
#include "format/date_time_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// Every field is written as printf's "%0<width>lld" writes it, sign included.
TEST(DateTimeText, NumbersAsPrintfPadsThem) {
  // The sign counts toward the width, so -5 at width 3 gives "-05". LLONG_MIN and LLONG_MAX are
  // wider than any width tried, so every digit must appear.
  const long long values[] = {0, 7, 42, 999, 1000, 12345, -1, -5, -42, -12345,
                              LLONG_MAX, LLONG_MIN, INT_MIN};
  for (int width : {1, 2, 3, 4})
    for (long long value : values) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%0*lld", width, value);
      char narrow[32];
      wchar_t wide[32];
      size_t n = PutNumber(narrow, value, width);
      size_t w = PutNumber(wide, value, width);
      EXPECT_EQ(std::string(narrow, n), expected) << value << " width " << width;
      EXPECT_EQ(std::wstring(wide, w), std::wstring(expected, expected + n)) << value;
    }
}

TEST(DateTimeText, DatesAndTimesWithTheirSeparators) {
  const DateTime t{2024, 3, 5, 14, 7, 9, 42};
  wchar_t wide[kDateTimeUnits];
  char narrow[kDateTimeUnits];
  // The same time with '_' in every gap shows that each separator argument lands only in its own
  // gap.
  EXPECT_EQ(std::wstring(wide, PutDateTime(wide, t, L'-', L' ', L':')), L"2024-03-05 14:07:09");
  EXPECT_EQ(std::wstring(wide, PutDateTime(wide, t, L'_', L'_', L'_')), L"2024_03_05_14_07_09");
  EXPECT_EQ(std::string(narrow, PutDate(narrow, t, '-')), "2024-03-05");
  EXPECT_EQ(std::string(narrow, PutHourMinute(narrow, t, ':')), "14:07");
  // Years beyond four digits are not cut; early years are padded.
  EXPECT_EQ(std::string(narrow, PutDate(narrow, DateTime{12345, 12, 31, 0, 0, 0, 0}, '_')),
            "12345_12_31");
  EXPECT_EQ(std::string(narrow, PutDate(narrow, DateTime{7, 1, 1, 0, 0, 0, 0}, '_')), "0007_01_01");
}

}  // namespace
