// Clean-up by date and pruning by count on real folders: fixtures of dated and
// undated files and folders, today and yesterday taken from the local clock.
#include "log/housekeeping.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "log/log_file_impl.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::TempDir;
using Names = std::set<std::wstring>;

// The local date `daysBack` days of 24 hours ago, by local-time arithmetic on
// GetLocalTime (the clock that names archives). Differs from a conversion of
// the system time only within an hour of a daylight-saving change.
std::wstring LocalDate(int daysBack) {
  SYSTEMTIME local;
  GetLocalTime(&local);
  FILETIME stamp;
  SystemTimeToFileTime(&local, &stamp);
  ULARGE_INTEGER ticks;
  ticks.LowPart = stamp.dwLowDateTime;
  ticks.HighPart = stamp.dwHighDateTime;
  ticks.QuadPart -= static_cast<ULONGLONG>(daysBack) * 24 * 3600 * 10000000ull;
  stamp = {ticks.LowPart, ticks.HighPart};
  FileTimeToSystemTime(&stamp, &local);
  wchar_t text[16];
  _snwprintf(text, 16, L"%04u_%02u_%02u", local.wYear, local.wMonth, local.wDay);
  text[15] = L'\0';
  return text;
}

Names Entries(const fs::path& folder) {
  Names names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().wstring());
  return names;
}

void Touch(const fs::path& file) { qktest::WriteText(file, "x"); }

// Changes the current directory for one test.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~CurrentDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// A folder of dated and undated names; returns the names clean-up must keep.
Names MakeDatedFixture(const fs::path& folder) {
  const std::wstring today = LocalDate(0), yesterday = LocalDate(1);
  fs::create_directories(folder);
  const std::vector<std::wstring> expired = {
      L"2020_03_01_10_00_00_Log.txt",
      L"2020_03_01_10_00_00_Other.txt",
      L"2020_03_01_10_00_00_Log.txt.bak",
      L"2020_03_01.txt",
      L"2020_03_01 notes",
      L"2099_01_01_00_00_00_Log.txt",
  };
  const Names kept = {
      today + L"_10_00_00_Log.txt",
      yesterday + L"_09_00_00_Log.txt",
      today + L"_10_00_00_Other.txt",
      yesterday + L".txt",
      L"2020-03-01_x",
      L"24_03_01_x",
      L"Log.txt",
      L"Other.txt",
      L"notes 2020_03_01",
      L"2020_03_01_dir",  // a dated folder survives
      L"old",             // and what lies in folders is not looked at
  };
  for (const auto& name : expired) Touch(folder / name);
  for (const auto& name : kept) {
    if (name == L"2020_03_01_dir" || name == L"old") {
      fs::create_directory(folder / name);
      Touch(folder / name / L"2020_03_01_10_00_00_Log.txt");
    } else {
      Touch(folder / name);
    }
  }
  return kept;
}

TEST(DateText, TodayAndYesterdayByTheLocalClock) {
  for (int daysBack : {0, 1, 2}) {
    // Around midnight the clock may move on between the two readings.
    std::wstring before = LocalDate(daysBack);
    std::wstring text = DateText(daysBack);
    std::wstring after = LocalDate(daysBack);
    EXPECT_TRUE(text == before || text == after) << daysBack << ": " << text << " vs " << before;
  }
  EXPECT_NE(DateText(0), DateText(1));
}

TEST(CleanUpByDate, DeletesDatedFilesOtherThanTodayAndYesterday) {
  TempDir dir;
  struct {
    const char* what;
    fs::path folder;
    std::wstring separator;
  } const forms[] = {
      {"backslash", dir / L"plain", L"\\"},
      {"slash", dir / L"slashed", L"/"},
      // Outside the ANSI code page: only a wide scan finds and deletes these.
      {"non-ANSI folder", dir / L"\x65E5\x5FD7 \x0416\x0443\x0440\x043D\x0430\x043B", L"\\"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    Names kept = MakeDatedFixture(form.folder);
    Touch(form.folder / L"2020_03_01_\x65E5\x5FD7.txt");
    CleanUpByDate(form.folder.wstring() + form.separator);
    EXPECT_EQ(Entries(form.folder), kept);
  }
}

TEST(CleanUpByDate, MissingFolderIsANoOp) {
  TempDir dir;
  Touch(dir / L"2020_03_01_10_00_00_Log.txt");
  CleanUpByDate((dir / L"absent").wstring() + L"\\");
  EXPECT_EQ(Entries(dir.path()), Names{L"2020_03_01_10_00_00_Log.txt"});
}

TEST(CleanUpByDate, RunsWhenTheEngineOpensEvenForABareFileName) {
  TempDir dir;
  Names kept = MakeDatedFixture(dir / L"logs");
  {
    LogFileImpl log((dir / L"logs" / L"Log.txt").c_str(), 0, 0, 0);
    ASSERT_TRUE(log.IsOpen());
  }
  EXPECT_EQ(Entries(dir / L"logs"), kept);

  // No folder part: the log and its clean-up live in the current directory.
  Names keptHere = MakeDatedFixture(dir / L"here");
  keptHere.insert(L"Bare.txt");
  {
    CurrentDirectory inside(dir / L"here");
    LogFileImpl log(L"Bare.txt", 0, 0, 0);
    ASSERT_TRUE(log.IsOpen());
  }
  EXPECT_EQ(Entries(dir / L"here"), keptHere);
}

// Twelve archives of `logName` (the oldest first), named with `stamps` prefixes.
std::vector<std::wstring> MakeArchives(const fs::path& folder, const std::wstring& logName,
                                       int count) {
  std::vector<std::wstring> names;
  for (int i = 0; i < count; ++i) {
    wchar_t prefix[32];
    _snwprintf(prefix, 32, L"2020_01_01_00_00_%02d_", i);
    prefix[31] = L'\0';
    names.push_back(prefix + logName);
    Touch(folder / names.back());
  }
  return names;
}

TEST(PruneArchives, KeepsTheTenNewestOfThatLogOnly) {
  TempDir dir;
  const std::wstring cyrillic = L"\x0416\x0443\x0440\x043D\x0430\x043B.txt";
  auto logs = MakeArchives(dir.path(), L"Log.txt", 12);
  auto others = MakeArchives(dir.path(), L"Other.txt", 12);
  auto wide = MakeArchives(dir.path(), cyrillic, 11);
  auto baks = MakeArchives(dir.path(), L"Log.txt.bak", 3);
  auto few = MakeArchives(dir.path(), L"Few.txt", 10);
  Names all = Entries(dir.path());

  PruneArchives((dir / L"Log.txt").wstring());
  Names expected = all;
  expected.erase(logs[0]);
  expected.erase(logs[1]);
  EXPECT_EQ(Entries(dir.path()), expected);

  PruneArchives((dir / cyrillic).wstring());
  expected.erase(wide[0]);
  EXPECT_EQ(Entries(dir.path()), expected);

  PruneArchives((dir / L"Few.txt").wstring());
  PruneArchives((dir / L"Log.txt").wstring());  // already down to ten
  EXPECT_EQ(Entries(dir.path()), expected);

  // No folder part: the archives in the current directory.
  {
    CurrentDirectory inside(dir.path());
    PruneArchives(L"Other.txt");
  }
  expected.erase(others[0]);
  expected.erase(others[1]);
  EXPECT_EQ(Entries(dir.path()), expected);
}

TEST(PruneArchives, RotationOfTwelveArchivesLeavesEleven) {
  TempDir dir;
  const fs::path log = dir / L"Log.txt";
  // A log just under the rotation limit: one more record rotates it.
  std::vector<unsigned char> content(static_cast<size_t>(LogFileImpl::kRotationLimit - 80), 'x');
  content[0] = 0xFF;
  content[1] = 0xFE;
  qktest::WriteBytes(log, content);

  LogFileImpl engine(log.c_str(), 0, 0, 0);
  ASSERT_TRUE(engine.IsOpen());
  // Made after the open, whose clean-up by date would take these old names.
  auto logs = MakeArchives(dir.path(), L"Log.txt", 12);
  auto others = MakeArchives(dir.path(), L"Other.txt", 12);
  Touch(dir / L"2020_01_01_00_00_00_Log.txt.bak");
  Names before = Entries(dir.path());

  std::wstring record(2048, L'r');
  engine.Log(record.c_str());

  Names after = Entries(dir.path());
  int archives = 0;
  std::wstring fresh;
  for (const auto& name : after) {
    if (name.size() == 27 && name.compare(20, 7, L"Log.txt") == 0) {
      ++archives;
      if (!before.count(name)) fresh = name;
    }
  }
  EXPECT_EQ(archives, 11);
  EXPECT_FALSE(after.count(logs[0]));
  EXPECT_FALSE(after.count(logs[1]));
  for (size_t i = 2; i < logs.size(); ++i) EXPECT_TRUE(after.count(logs[i])) << logs[i];
  for (const auto& name : others) EXPECT_TRUE(after.count(name)) << name;
  EXPECT_TRUE(after.count(L"2020_01_01_00_00_00_Log.txt.bak"));
  ASSERT_FALSE(fresh.empty()) << "no new archive";
  EXPECT_GT(fs::file_size(dir / fresh), static_cast<uintmax_t>(LogFileImpl::kRotationLimit));
}

}  // namespace
