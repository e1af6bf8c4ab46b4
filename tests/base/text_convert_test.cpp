/*
 * Tests AnsiToWide and WideToAnsi, which convert between the ANSI code page and wide text into a
 * caller's buffer of a given capacity and return a pointer to the result. The tests cover a null
 * source, round trips, characters the code page lacks, results cut to fit with a terminator,
 * sources longer than the limit tested at 547–548, and cuts that would split a surrogate pair.
 */
#include "base/text_convert.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

TEST(TextConvert, NullSourceGivesAConstantEmptyStringAndLeavesTheDestination) {
  wchar_t wide[8] = L"keep";
  char ansi[8] = "keep";
  const wchar_t* w = AnsiToWide(wide, nullptr, 8);
  const char* a = WideToAnsi(ansi, nullptr, 8);
  EXPECT_STREQ(w, L"");
  EXPECT_STREQ(a, "");
  // With a null source the returned pointer is an empty string that is not the destination, so the
  // destination's old text survives.
  EXPECT_NE(w, wide);
  EXPECT_NE(a, ansi);
  EXPECT_STREQ(wide, L"keep");
  EXPECT_STREQ(ansi, "keep");
}

TEST(TextConvert, RoundTripsAnsiText) {
  wchar_t wide[kConvertUnits];
  char ansi[kConvertBytes];
  EXPECT_STREQ(AnsiToWide(wide, "C:\\Log\\Log.txt", kConvertUnits), L"C:\\Log\\Log.txt");
  EXPECT_STREQ(WideToAnsi(ansi, L"9.8.0.60", kConvertBytes), "9.8.0.60");
  EXPECT_STREQ(AnsiToWide(wide, "", kConvertUnits), L"");
}

TEST(TextConvert, UnmappableCharactersBecomeTheDefaultCharacter) {
  char ansi[kConvertBytes];
  WideToAnsi(ansi, L"a\x4E2D\x0416z", kConvertBytes);  // CJK and Cyrillic letters
  char expected[8];
  BOOL usedDefault = FALSE;
  // The expected default character comes from the system's own conversion, so the test holds for
  // any ANSI code page that lacks the CJK letter.
  int n = WideCharToMultiByte(CP_ACP, 0, L"\x4E2D", 1, expected, sizeof expected, nullptr, &usedDefault);
  ASSERT_TRUE(usedDefault) << "the machine's ANSI code page maps the test character";
  std::string defaultChar(expected, n);
  EXPECT_EQ(std::string(ansi), "a" + defaultChar + defaultChar + "z");
}

TEST(TextConvert, ResultsThatDoNotFitAreCutAndTerminated) {
  struct Case {
    int capacity;
    size_t kept;
  } cases[] = {{1, 0}, {2, 1}, {5, 4}, {11, 10}, {12, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    wchar_t wide[16];
    char ansi[16];
    // The '#' fill shows any write past the capacity.
    wmemset(wide, L'#', 16);
    memset(ansi, '#', 16);
    AnsiToWide(wide, "0123456789", c.capacity);
    WideToAnsi(ansi, L"0123456789", c.capacity);
    EXPECT_EQ(std::wstring(wide), std::wstring(L"0123456789").substr(0, c.kept));
    EXPECT_EQ(std::string(ansi), std::string("0123456789").substr(0, c.kept));
    for (int i = c.capacity; i < 16; ++i) {  // nothing written past the capacity
      EXPECT_EQ(wide[i], L'#');
      EXPECT_EQ(ansi[i], '#');
    }
  }
}

TEST(TextConvert, SourcesLongerThanTheLocalCopyAreCut) {
  std::string longAnsi(20000, 'a');
  std::wstring longWide(20000, L'b');
  std::wstring wide(kConvertUnits, L'\0');
  std::string ansi(kConvertBytes, '\0');
  AnsiToWide(wide.data(), longAnsi.c_str(), kConvertUnits);
  WideToAnsi(ansi.data(), longWide.c_str(), kConvertBytes);
  // The wide result fills its buffer up to the terminator.
  EXPECT_EQ(wcslen(wide.c_str()), static_cast<size_t>(kConvertUnits - 1));
  EXPECT_EQ(strlen(ansi.c_str()), 4096u);  // the first 4096 units of the source
}

TEST(TextConvert, ACutNeverSplitsASurrogatePair) {
  // What U+1F600 (two units) becomes in this machine's ANSI code page, whole.
  char pair[8];
  int pairBytes = WideCharToMultiByte(CP_ACP, 0, L"\xD83D\xDE00", 2, pair, sizeof pair, nullptr, nullptr);
  ASSERT_GE(pairBytes, 2) << "a pair converted as one byte could not show a split";
  const std::string whole = "a" + std::string(pair, pairBytes);
  struct Case {
    int capacity;
    std::string text;
  } const cases[] = {
      // One byte short of the whole pair: its first unit alone would fit.
      {pairBytes + 1, "a"},
      {pairBytes + 2, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    char ansi[16];
    memset(ansi, '#', sizeof ansi);
    // Example: if the pair converts to two bytes, capacity 3 leaves room after "a" for one byte
    // only, so the result is "a"; capacity 4 holds "a", the pair and the terminator.
    WideToAnsi(ansi, L"a\xD83D\xDE00", c.capacity);
    EXPECT_EQ(std::string(ansi), c.text);
  }
}

}  // namespace
