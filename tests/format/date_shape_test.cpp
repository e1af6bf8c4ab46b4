// Also covers date_shape.cpp's shapes against date_time_text.h's writers.
#include "format/date_shape.h"

#include <gtest/gtest.h>

#include <string>

#include "format/date_time_text.h"

namespace {

// What the writers make for a clock's readings has the shape the readers
// look for; a reading a clock never gives does not.
TEST(DateShape, TheWritersMakeTheShapes) {
  struct Case {
    DateTime time;
    bool shaped;
  };
  const Case cases[] = {
      {{2024, 3, 5, 14, 7, 9, 42}, true},
      {{1601, 1, 1, 0, 0, 0, 0}, true},
      {{9999, 12, 31, 23, 59, 59, 999}, true},
      {{10000, 1, 1, 0, 0, 0, 0}, false},  // a fifth year digit shifts every field
      {{-1, 1, 1, 0, 0, 0, 0}, false},     // the sign takes a digit's place
      {{2024, 100, 1, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    wchar_t wide[kDateTimeUnits];
    char narrow[kDateTimeUnits];
    size_t date = PutDate(wide, c.time, L'_');
    EXPECT_EQ(StartsWithShape(std::wstring_view(wide, date), kDateShape), c.shaped) << c.time.year;
    size_t stamp = PutDateTime(wide, c.time, L'_', L'_', L'_');
    EXPECT_EQ(StartsWithShape(std::wstring_view(wide, stamp), kStampShape), c.shaped)
        << c.time.year;
    size_t n = PutDateTime(narrow, c.time, '-', ' ', ':');
    narrow[n++] = '.';
    n += PutNumber(narrow + n, c.time.millisecond, 3);
    EXPECT_EQ(StartsWithShape(std::string_view(narrow, n), kRecordTimeShape), c.shaped) << narrow;
  }
}

TEST(DateShape, OnlyAsciiDigitsAndTheShapesOwnSeparators) {
  struct Case {
    std::wstring text;
    bool shaped;
  };
  const Case cases[] = {
      {L"2024_03_05", true},
      {L"2024_03_05 and more", true},  // nothing after the shape is examined
      {L"2024_03_0", false},           // short by one
      {L"2024-03-05", false},
      {L"2024_03_0a", false},
      {L"\uFF12024_03_05", false},                               // a full-width digit
      {L"\u0663024_03_05", false},                               // an Arabic-Indic digit
      {std::wstring(1, wchar_t(0x0132)) + L"024_03_05", false},  // low byte '2'
      {std::wstring(1, wchar_t(0x015F)) + L"024_03_05", false},  // low byte '_'
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithShape(c.text, kDateShape), c.shaped) << c.text.size();
    std::string narrow;
    bool ascii = true;
    for (wchar_t u : c.text) {
      ascii = ascii && u < 0x80;
      narrow += static_cast<char>(u);  // a wide unit cut to its low byte
    }
    if (ascii) {
      EXPECT_EQ(StartsWithShape(narrow, kDateShape), c.shaped) << narrow;
    }
  }
  // A byte above 0x7F is no digit, signed char or not.
  EXPECT_FALSE(StartsWithShape(std::string("\xB2"
                                           "024_03_05"),
                               kDateShape));
}

}  // namespace
