#include "log/housekeeping_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct NameCase {
  const wchar_t* name;
  bool expected;
};

TEST(HousekeepingRules, DatedNamesStartWithFourDigitsTwoAndTwo) {
  const NameCase cases[] = {
      {L"2024_03_01_10_00_00_Log.txt", true},
      {L"2024_03_01.txt", true},
      {L"2024_03_01 notes", true},
      {L"2024_03_01", true},     // exactly the ten units
      {L"2024_13_45_x", true},   // the form counts, not the calendar
      {L"2024_03_0", false},     // nine units
      {L"2024-03-01_x", false},  // dashes
      {L"24_03_01_x", false},    // two-digit year
      {L"2024_3_01_xx", false},
      {L"2024_03_0a_x", false},
      {L"\uFF12024_03_01_x", false},  // a full-width digit is not a digit here
      {L"Log.txt", false},
      {L".", false},
      {L"..", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDatedName(c.name), c.expected) << c.name;
}

TEST(HousekeepingRules, OnlyDatesOtherThanTodayAndYesterdayExpire) {
  const std::wstring today = L"2024_03_05", yesterday = L"2024_03_04";
  const NameCase cases[] = {
      {L"2024_03_01_10_00_00_Log.txt", true},
      {L"2024_03_04_09_00_00_Log.txt", false},
      {L"2024_03_05_08_00_00_Log.txt", false},
      {L"2024_03_05_08_00_00_Other.txt", false},
      {L"2024_03_01.txt", true},
      {L"2024_03_01 notes", true},
      {L"2024_03_06_00_00_00_Log.txt", true},  // a date ahead goes as well
      {L"2023_03_05_08_00_00_Log.txt", true},  // the same day a year before
      {L"2024-03-01_x", false},
      {L"24_03_01_x", false},
      {L"Log.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsExpiredByDate(c.name, today, yesterday), c.expected) << c.name;
}

TEST(HousekeepingRules, ArchivesAreTheLogNameAfterATwentyUnitPrefix) {
  const NameCase cases[] = {
      {L"2024_03_05_08_00_00_Log.txt", true},
      {L"XXXXXXXXXXXXXXXXXXXXLog.txt", true},  // the prefix is not examined
      {L"2024_03_05_08_00_00_Log.txt.bak", false},
      {L"2024_03_05_08_00_00_log.txt", false},  // case-sensitive
      {L"2024_03_05_08_00_00_Other.txt", false},
      {L"2024_03_05_08_00_0_Log.txt", false},  // a prefix one unit short
      {L"2024_03_05_08_00_00__Log.txt", false},
      {L"Log.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsArchiveOf(c.name, L"Log.txt"), c.expected) << c.name;

  EXPECT_TRUE(IsArchiveOf(L"2024_03_05_08_00_00_\x0416\x0443\x0440\x043D\x0430\x043B.txt",
                          L"\x0416\x0443\x0440\x043D\x0430\x043B.txt"));
  // A log path ending in a separator has no name: nothing is its archive.
  EXPECT_FALSE(IsArchiveOf(L"2024_03_05_08_00_00_", L""));
  EXPECT_FALSE(IsArchiveOf(L"2024_03_05_08_00_00_x", L""));
}

std::wstring Archive(int day, int hour) {
  return FormatDateText(2024, 3, day) + L"_" + (hour < 10 ? L"0" : L"") + std::to_wstring(hour) +
         L"_00_00_Log.txt";
}

TEST(HousekeepingRules, PruningDeletesTheOldestBeyondTheLimit) {
  // Twelve archives over two days, in no particular order.
  std::vector<std::wstring> archives;
  for (int hour : {7, 3, 11, 0, 5, 9}) {
    archives.push_back(Archive(5, hour));
    archives.push_back(Archive(4, hour + 12));
  }
  std::vector<std::wstring> doomed = ArchivesToPrune(archives);
  EXPECT_EQ(doomed, (std::vector<std::wstring>{Archive(4, 12), Archive(4, 15)}));

  struct {
    size_t count;
    size_t keep;
    size_t deleted;
  } const sizes[] = {{0, 10, 0}, {10, 10, 0}, {11, 10, 1}, {12, 10, 2}, {30, 10, 20}, {3, 1, 2}};
  for (const auto& s : sizes) {
    std::vector<std::wstring> names;
    for (size_t i = 0; i < s.count; ++i)
      names.push_back(Archive(1 + static_cast<int>(i % 28), static_cast<int>(i / 28)));
    std::vector<std::wstring> result = ArchivesToPrune(names, s.keep);
    ASSERT_EQ(result.size(), s.deleted) << s.count << " archives, keep " << s.keep;
    // The survivors are all newer than every deleted name.
    std::sort(names.begin(), names.end());
    for (size_t i = 0; i < result.size(); ++i) EXPECT_EQ(result[i], names[i]);
  }
}

TEST(HousekeepingRules, DateTextIsYearMonthDayWithUnderscores) {
  EXPECT_EQ(FormatDateText(2024, 3, 5), L"2024_03_05");
  EXPECT_EQ(FormatDateText(1999, 12, 31), L"1999_12_31");
  EXPECT_EQ(FormatDateText(987, 1, 1), L"0987_01_01");
  EXPECT_TRUE(IsDatedName(FormatDateText(2024, 10, 10)));
}

}  // namespace
