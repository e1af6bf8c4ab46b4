/*
 * Tests ScanFolder, which lists the entries matching a wildcard pattern, calls back with each name
 * and whether it is a folder, and returns how the scan ended. Scan gathers the callbacks into a
 * map and flags any name reported twice. The tests check that "*" and "*.*" both report every
 * entry, "." and ".." included, and that an empty match, a missing folder and a null pattern each
 * give the end value the test expects.
 */
#include "base/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace {

using Seen = std::map<std::wstring, bool>;  // name -> is a folder

FolderScanEnd Scan(const std::wstring& pattern, Seen* seen) {
  return ScanFolder(pattern.c_str(), [seen](const wchar_t* name, bool isFolder) {
    // emplace fails on a name already in the map; the message then gives only that name's length.
    EXPECT_TRUE(seen->emplace(name, isFolder).second) << "twice: " << std::wstring(name).size();
  });
}

// Both spellings the library uses find every entry, names without a dot too,
// and tell folders from files.
TEST(FolderScan, BothPatternsVisitEveryEntryOnce) {
  qktest::TempDir dir;
  qktest::WriteText(dir / L"Log.txt", "x");
  qktest::WriteText(dir / L"NoExtension", "x");
  std::filesystem::create_directory(dir / L"2024_03_05_Folder");
  const std::wstring folder = dir.path().wstring() + L"\\";

  for (const wchar_t* spelling : {L"*", L"*.*"}) {
    SCOPED_TRACE(spelling);
    Seen seen;
    // A failed ASSERT ends the whole test, so the other spelling is not tried.
    ASSERT_EQ(Scan(folder + spelling, &seen), FolderScanEnd::Complete);
    EXPECT_EQ(seen, (Seen{{L".", true},
                          {L"..", true},
                          {L"2024_03_05_Folder", true},
                          {L"Log.txt", false},
                          {L"NoExtension", false}}));
  }
}

TEST(FolderScan, SaysWhyNothingWasVisited) {
  qktest::TempDir dir;
  const std::wstring folder = dir.path().wstring() + L"\\";
  Seen seen;
  // An existing folder with no match gives NothingFound, while a missing folder gives NotStarted;
  // neither may add a name to seen.
  EXPECT_EQ(Scan(folder + L"*.dmp", &seen), FolderScanEnd::NothingFound);
  EXPECT_EQ(Scan(folder + L"missing\\*", &seen), FolderScanEnd::NotStarted);
  EXPECT_TRUE(seen.empty());
  // A null pattern must return NotStarted without a single callback, since FAIL inside the
  // callback would report any call.
  EXPECT_EQ(ScanFolder(nullptr, [](const wchar_t*, bool) { FAIL(); }), FolderScanEnd::NotStarted);
}

}  // namespace
