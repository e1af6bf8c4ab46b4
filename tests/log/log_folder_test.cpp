/*
 * Checks how a log folder is read. ArchiveLogName takes the live log's name out of a dated archive
 * name, ScanLogFolder lists a folder's files, GroupLogFiles gathers them by that name into a live
 * file plus archives, and FindLog picks one group by name.
 */
#include "readers/log/log_folder.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::vector<fs::path>& paths) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(path.filename().u8string());
  return names;
}

TEST(LogFolder, NamesTheLogAnArchiveBelongsTo) {
  // An archive name is a stamp shaped dddd_dd_dd_dd_dd_dd_ followed by at least one character,
  // which is the live name; other separators, a two-digit year or nothing after the stamp all
  // fail.
  EXPECT_EQ(ArchiveLogName("2024_03_05_14_07_09_Log.txt").value_or("-"), "Log.txt");
  EXPECT_EQ(ArchiveLogName("2024_03_05_14_07_09_x").value_or("-"), "x");
  EXPECT_FALSE(ArchiveLogName("2024_03_05_14_07_09_"));  // nothing after the stamp
  EXPECT_FALSE(ArchiveLogName("2024-03-05_14_07_09_Log.txt"));
  EXPECT_FALSE(ArchiveLogName("24_03_05_14_07_09_Log.txt"));
  EXPECT_FALSE(ArchiveLogName("2024_03_05_14_07_09.Log.txt"));
  EXPECT_FALSE(ArchiveLogName("Log.txt"));
}

TEST(LogFolder, GroupsLiveFilesAndArchivesAndIgnoresOtherFiles) {
  // As the case comments show, the flags say whether the file is empty and whether it starts as
  // UTF-16; an archive must be one or the other, and other names count only with the UTF-16 start.
  const std::vector<LogFolderEntry> entries = {
      {"2024_03_05_14_07_09_Log.txt", false, true},
      {"Log.txt", false, true},
      {"2024_03_04_23_59_59_Log.txt", false, true},
      {"2024_03_05_14_07_10_Log.txt", true, false},   // empty archive: counts
      {"2024_03_05_14_07_11_Log.txt", false, false},  // not UTF-16: not an archive
      {"Other.txt", false, true},
      {"2024_03_05_08_00_00_Gone.txt", false, true},  // archives without a live file
      {"crash.dmp", false, false},
      {"CrashReport.ini", true, false},               // empty, but no archive name
      {"Log.txt.4242", false, true},                  // another process's sibling file
  };
  std::vector<LogFiles> logs = GroupLogFiles("dir", entries);
  // Groups come sorted by name, "Gone.txt" first with no live file; the ignored entries form no
  // group.
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0].name, "Gone.txt");
  EXPECT_FALSE(logs[0].live);
  EXPECT_EQ(logs[1].name, "Log.txt");
  EXPECT_EQ(Names(logs[1].InTimeOrder()),
            (std::vector<std::string>{"2024_03_04_23_59_59_Log.txt", "2024_03_05_14_07_09_Log.txt",
                                      "2024_03_05_14_07_10_Log.txt", "Log.txt"}));
  EXPECT_EQ(logs[1].live.value_or(""), fs::path("dir") / "Log.txt");
  EXPECT_EQ(logs[2].name, "Log.txt.4242");
  EXPECT_EQ(logs[3].name, "Other.txt");
  EXPECT_TRUE(logs[3].archives.empty());
}

TEST(LogFolder, FindsALogByExactNameThenIgnoringCase) {
  // An exact match wins; failing that, a match that ignores case counts only when it is the only
  // one, so "LOG.txt", matching two logs, finds nothing.
  std::vector<LogFiles> logs(3);
  logs[0].name = "Log.txt";
  logs[1].name = "log.TXT";
  logs[2].name = "Module.txt";
  EXPECT_EQ(FindLog(logs, "log.TXT"), &logs[1]);
  EXPECT_EQ(FindLog(logs, "module.TXT"), &logs[2]);
  EXPECT_EQ(FindLog(logs, "LOG.txt"), nullptr);  // two candidates: none
  EXPECT_EQ(FindLog(logs, "Missing.txt"), nullptr);
}

TEST(LogFolder, ScansAFolderByWhatItsFilesBeginWith) {
  qktest::TempDir dir;
  // FF FE starts a UTF-16 file; the empty file counts as an archive, while the plain text file and
  // the folder do not.
  qktest::WriteBytes(dir / "Log.txt", {0xFF, 0xFE, '#', 0});
  qktest::WriteBytes(dir / "2024_03_05_14_07_09_Log.txt", {});
  qktest::WriteText(dir / "notes.txt", "plain");
  fs::create_directory(dir / "2024_03_05_14_07_10_Log.txt");  // a folder is no archive
  std::vector<LogFolderEntry> entries;
  std::string error;
  ASSERT_TRUE(ScanLogFolder(dir.path(), &entries, &error)) << error;
  std::vector<LogFiles> logs = GroupLogFiles(dir.path(), entries);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(Names(logs[0].InTimeOrder()),
            (std::vector<std::string>{"2024_03_05_14_07_09_Log.txt", "Log.txt"}));

  entries.clear();
  EXPECT_FALSE(ScanLogFolder(dir / "missing", &entries, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
