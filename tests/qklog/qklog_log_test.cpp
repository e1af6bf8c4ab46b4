// Also covers log_cat.cpp, log_source.cpp, log_stats_command.cpp, log_stats_json.cpp.
// qklog log cat and log stats on log folders made byte by byte.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "log/log_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::LogBytes;
using qktest::RunQklog;
using qktest::Arg;
using qktest::WriteLog;

// A Log folder as a user sends it: two archives (the older one two parts of
// the same second joined), the live log with its banner, another module's log,
// and files that are no logs at all.
class LogFolderTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder. Its first archive is made of two LogBytes results joined one
  // after the other, with a U+FEFF after the second record; kWholeLog expects just "one" and "two"
  // from it, so neither the second part's start nor that trailing U+FEFF prints anything.
  void SetUp() override {
    std::vector<uint8_t> joined = LogBytes(u"#2024-03-05 14:07:08.000#[1]  one\r\n");
    std::vector<uint8_t> part = LogBytes(u"#2024-03-05 14:07:08.500#[2]  two\r\n\uFEFF");
    joined.insert(joined.end(), part.begin(), part.end());
    qktest::WriteBytes(dir_ / "2024_03_05_14_07_08_Log.txt", joined);
    // The file name's stamp, 14_07_10, is later than its one record (14:07:09), and the record's
    // second line has no header; kWholeLog prints that line right after "three".
    WriteLog(dir_ / "2024_03_05_14_07_10_Log.txt",
             u"#2024-03-05 14:07:09.000#[1]  three\r\nwith a second line\r\n");
    // The emoji outside the BMP must come out as the four UTF-8 bytes F0 9F 98 80, and the U+FEFF
    // before "five" must leave no trace in the printed header.
    WriteLog(dir_ / "Log.txt",
             u"-------------------Your System-------------------\r\n"
             u"Processor:\tCPU\r\n"
             u"-------------------------------------------------\r\n\r\n"
             u"#2024-03-05 14:07:10.000#[2]  four \U0001F600\r\n"
             u"Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)\r\n"
             u"\uFEFF#2024-03-05 14:08:00.000#[1]  five\r\n");
    // A second log in the same folder, so `log cat` on the bare folder has to ask which log is
    // meant.
    WriteLog(dir_ / "Module.txt", u"#2024-03-05 14:07:10.000#[3]  module\r\n");
    // Neither file is a log, and no test expects either of them in any output.
    qktest::WriteBytes(dir_ / "crash.dmp", {'M', 'D', 'M', 'P'});
    qktest::WriteText(dir_ / "CrashReport.ini", "[bug_splat]\n");
  }

  qktest::TempDir dir_;
};

// The output expected for the whole Log.txt log: archives in name order, then the live file. CRLF
// becomes LF, UTF-16 becomes UTF-8, and the banner keeps its blank line.
const char kWholeLog[] =
    "#2024-03-05 14:07:08.000#[1]  one\n"
    "#2024-03-05 14:07:08.500#[2]  two\n"
    "#2024-03-05 14:07:09.000#[1]  three\n"
    "with a second line\n"
    "-------------------Your System-------------------\n"
    "Processor:\tCPU\n"
    "-------------------------------------------------\n"
    "\n"
    "#2024-03-05 14:07:10.000#[2]  four \xF0\x9F\x98\x80\n"
    "Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)\n"
    "#2024-03-05 14:08:00.000#[1]  five\n";

// Choosing the log by --name and by naming the live file must give the same bytes, with nothing on
// stderr.
TEST_F(LogFolderTest, CatPrintsArchivesThenTheLiveLogOnce) {
  auto byName = RunQklog({"log", "cat", "--name", "Log.txt", Arg(dir_.path())});
  EXPECT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(byName.out, kWholeLog);
  EXPECT_EQ(byName.err, "");

  // The live file names its log; its archives come with it.
  auto byFile = RunQklog({"log", "cat", Arg(dir_ / "Log.txt")});
  EXPECT_EQ(byFile.exitCode, 0) << byFile.err;
  EXPECT_EQ(byFile.out, kWholeLog);

  // An archive named alone is read alone.
  auto archive = RunQklog({"log", "cat", Arg(dir_ / "2024_03_05_14_07_10_Log.txt")});
  EXPECT_EQ(archive.out, "#2024-03-05 14:07:09.000#[1]  three\nwith a second line\n");

  // "module.txt" finds Module.txt, so the name match ignores case, and --name=VALUE works as well
  // as the two-word form.
  auto module = RunQklog({"log", "cat", "--name=module.txt", Arg(dir_.path())});
  EXPECT_EQ(module.exitCode, 0) << module.err;
  EXPECT_EQ(module.out, "#2024-03-05 14:07:10.000#[3]  module\n");
}

// The exit codes differ by cause: 2 when the choice of log is ambiguous, with the candidates and
// --name in the message, and 1 when the named log is not there.
TEST_F(LogFolderTest, CatAsksWhichLogWhenAFolderHoldsSeveral) {
  auto several = RunQklog({"log", "cat", Arg(dir_.path())});
  EXPECT_EQ(several.exitCode, 2);
  EXPECT_EQ(several.out, "");
  EXPECT_NE(several.err.find("Log.txt, Module.txt"), std::string::npos) << several.err;
  EXPECT_NE(several.err.find("--name"), std::string::npos) << several.err;

  auto missing = RunQklog({"log", "cat", "--name", "Other.txt", Arg(dir_.path())});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Other.txt"), std::string::npos) << missing.err;

  fs::remove(dir_ / "Module.txt");  // one log left: no name needed
  auto one = RunQklog({"log", "cat", Arg(dir_.path())});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, kWholeLog);
}

// Exit code 0 means at least one record matched, 1 means none matched, and 2 means a bad option
// value or a missing one.
TEST_F(LogFolderTest, CatFiltersRecords) {
  struct Case {
    std::vector<std::string> options;
    int exitCode;
    std::string out;
  };
  // --since and --until both include the boundary records at 14:07:09.000 and 14:07:10.000. A grep
  // hit on a continuation line prints the whole record, and a "T" separator with no seconds is
  // accepted.
  const Case cases[] = {
      {{"--thread", "2"}, 0,
       "#2024-03-05 14:07:08.500#[2]  two\n#2024-03-05 14:07:10.000#[2]  four \xF0\x9F\x98\x80\n"},
      {{"--grep", "second line"}, 0, "#2024-03-05 14:07:09.000#[1]  three\nwith a second line\n"},
      {{"--since", "2024-03-05 14:07:09", "--until", "2024-03-05 14:07:10"}, 0,
       "#2024-03-05 14:07:09.000#[1]  three\nwith a second line\n"
       "#2024-03-05 14:07:10.000#[2]  four \xF0\x9F\x98\x80\n"},
      {{"--since", "2024-03-05T14:08", "--thread", "1"}, 0, "#2024-03-05 14:08:00.000#[1]  five\n"},
      {{"--grep", "nowhere"}, 1, ""},
      {{"--thread", "x1"}, 2, ""},
      {{"--since", "yesterday"}, 2, ""},
      {{"--until"}, 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"log", "cat", "--name", "Log.txt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(Arg(dir_.path()));
    auto result = RunQklog(args);
    // The size check keeps the label in range for the one-word case {"--until"}, which gives
    // "--until ".
    std::string what = c.options.front() + " " + (c.options.size() > 1 ? c.options[1] : "");
    EXPECT_EQ(result.exitCode, c.exitCode) << what << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << what;
  }
}

// Five records: thread 1 has "one", "three" and "five"; thread 2 has "two" and "four". Rotations
// are the two archives. The longest gap runs from 14:07:10 to 14:08:00, which is 50 s. Bars are
// scaled to the busiest minute: 4 records get 50 marks, and 1 record gets 50/4 = 12.5, printed as
// 13.
TEST_F(LogFolderTest, StatsCountsRecordsThreadsAndRotations) {
  auto stats = RunQklog({"log", "stats", "--name", "Log.txt", Arg(dir_.path())});
  EXPECT_EQ(stats.exitCode, 0) << stats.err;
  for (const char* expected :
       {"records: 5\n", "banners: 1, memory status lines: 1\n", "first record: 2024-03-05 14:07:08.000\n",
        "last record:  2024-03-05 14:08:00.000\n", "rotations: 2\n", "  [1] 3\n", "  [2] 2\n",
        "  50.000 s  2024-03-05 14:07:10.000 -> 2024-03-05 14:08:00.000\n",
        "2024-03-05 14:07         4 ##################################################\n"
        "2024-03-05 14:08         1 #############\n"}) {
    EXPECT_NE(stats.out.find(expected), std::string::npos) << expected << "\nin:\n" << stats.out;
  }
}

// "files" counts the two archives plus Log.txt; Module.txt is not part of this log. "rotations"
// holds the archive names' time stamps, not the record times.
TEST_F(LogFolderTest, StatsJsonHoldsTheSameFigures) {
  auto result = RunQklog({"log", "stats", "--json", "--name", "Log.txt", Arg(dir_.path())});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  nlohmann::json stats = nlohmann::json::parse(result.out);
  EXPECT_EQ(stats["files"], 3);
  EXPECT_EQ(stats["records"], 5);
  EXPECT_EQ(stats["banners"], 1);
  EXPECT_EQ(stats["memory_lines"], 1);
  EXPECT_EQ(stats["first"], "2024-03-05T14:07:08.000");
  EXPECT_EQ(stats["last"], "2024-03-05T14:08:00.000");
  EXPECT_EQ(stats["rotations"], nlohmann::json::parse(R"(["2024_03_05_14_07_08", "2024_03_05_14_07_10"])"));
  EXPECT_EQ(stats["threads"], nlohmann::json::parse(R"([{"thread": 1, "records": 3}, {"thread": 2, "records": 2}])"));
  ASSERT_FALSE(stats["longest_gaps"].empty());
  EXPECT_EQ(stats["longest_gaps"][0], nlohmann::json::parse(
                                          R"({"milliseconds": 50000, "from": "2024-03-05T14:07:10.000",
                                              "to": "2024-03-05T14:08:00.000"})"));
  EXPECT_EQ(stats["per_minute"], nlohmann::json::parse(R"([{"minute": "2024-03-05T14:07", "records": 4},
                                                           {"minute": "2024-03-05T14:08", "records": 1}])"));
  // Every record text once; the one with a line break keeps it, the
  // non-BMP character passes whole.
  ASSERT_EQ(stats["flood"].size(), 5u);
  std::set<std::string> texts;
  for (const auto& flood : stats["flood"]) {
    EXPECT_EQ(flood["count"], 1);
    texts.insert(flood["text"].get<std::string>());
  }
  EXPECT_EQ(texts, (std::set<std::string>{"one", "two", "three\nwith a second line", "four \xF0\x9F\x98\x80",
                                          "five"}));
  EXPECT_EQ(stats["flood_texts_dropped"], 0);
}

// Masking turns each number and hex value into "#", so three "tick" lines become one text. The
// text listing sorts by count (3, 2, 1) and lists threads as the sorted set [1,3]. Quotes, "&" and
// "<b>" pass through unchanged.
TEST(QklogLog, StatsShowsTheMostFrequentMaskedTexts) {
  qktest::TempDir dir;
  WriteLog(dir / "Log.txt",
           u"#2024-03-05 14:07:08.000#[1]  tick 1 at 0x7f00\r\n"
           u"#2024-03-05 14:07:09.000#[2]  other\r\n"
           u"#2024-03-05 14:07:10.000#[3]  tick 2 at 0x7f08\r\n"
           u"#2024-03-05 14:07:11.000#[1]  tick 33 at 0x7f10\r\n"
           u"#2024-03-05 14:07:12.000#[2]  <b>&\"quoted\"</b>\r\n"
           u"#2024-03-05 14:07:13.000#[2]  <b>&\"quoted\"</b>\r\n");
  auto text = RunQklog({"log", "stats", Arg(dir / "Log.txt")});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("most frequent texts:\n"
                          "  3  2024-03-05 14:07:08.000 .. 2024-03-05 14:07:11.000  [1,3]  tick # at #\n"
                          "  2  2024-03-05 14:07:12.000 .. 2024-03-05 14:07:13.000  [2]  <b>&\"quoted\"</b>\n"
                          "  1  2024-03-05 14:07:09.000 .. 2024-03-05 14:07:09.000  [2]  other\n"),
            std::string::npos)
      << text.out;

  // In JSON the same first entry carries ISO times and a more_threads flag, which is false here
  // because only two threads are involved.
  auto json = RunQklog({"log", "stats", "--json", Arg(dir / "Log.txt")});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  nlohmann::json flood = nlohmann::json::parse(json.out)["flood"];
  ASSERT_EQ(flood.size(), 3u);
  EXPECT_EQ(flood[0], nlohmann::json::parse(R"({"text": "tick # at #", "count": 3, "first": "2024-03-05T14:07:08.000",
                                                "last": "2024-03-05T14:07:11.000", "threads": [1, 3],
                                                "more_threads": false})"));
  EXPECT_EQ(flood[1]["text"], "<b>&\"quoted\"</b>");
  EXPECT_EQ(flood[1]["count"], 2);
}

// Odd.txt ends with one stray byte, Cut.txt stops mid-record with no CRLF, Ansi.txt is written
// with WriteText instead of WriteLog, and Empty is a folder with no file. Each broken input gives
// exit 2, yet cat still prints every record it could read, including the cut "tw".
TEST(QklogLog, BrokenLogsGiveExitCode2AndTheirReadableRecords) {
  qktest::TempDir dir;
  std::vector<uint8_t> odd = LogBytes(u"#2024-03-05 14:07:08.000#[1]  one\r\n");
  odd.push_back(0x41);
  qktest::WriteBytes(dir / "Odd.txt", odd);
  WriteLog(dir / "Cut.txt", u"#2024-03-05 14:07:08.000#[1]  one\r\n#2024-03-05 14:07:08.001#[1]  tw");
  qktest::WriteText(dir / "Ansi.txt", "#2024-03-05 14:07:08.000#[1]  one\r\n");
  fs::create_directory(dir / "Empty");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    const char* reason;
  };
  const Case cases[] = {
      {{"log", "cat", Arg(dir / "Odd.txt")}, "#2024-03-05 14:07:08.000#[1]  one\n", "odd byte count"},
      {{"log", "stats", Arg(dir / "Odd.txt")}, "", "odd byte count"},
      {{"log", "cat", Arg(dir / "Cut.txt")},
       "#2024-03-05 14:07:08.000#[1]  one\n#2024-03-05 14:07:08.001#[1]  tw\n", "truncated"},
      {{"log", "cat", Arg(dir / "Ansi.txt")}, "", "byte-order mark"},
      {{"log", "cat", Arg(dir / "missing.txt")}, "", "no such file"},
      {{"log", "stats", Arg(dir / "missing.txt")}, "", "no such file"},
      {{"log", "cat"}, "", "no PATH"},
      {{"log", "cat", "--follow", Arg(dir / "Odd.txt"), Arg(dir / "Cut.txt")}, "", "exactly one"},
      {{"log", "tail", Arg(dir / "Odd.txt")}, "", "unknown subcommand"},
  };
  for (const Case& c : cases) {
    auto result = RunQklog(c.args);
    // For {"log", "cat"} the last argument is "cat" itself, so the label reads "cat cat".
    std::string what = c.args[1] + " " + c.args.back();
    EXPECT_EQ(result.exitCode, 2) << what;
    // Only cat's output is compared.
    if (c.args[1] == "cat") {
      EXPECT_EQ(result.out, c.out) << what;
    }
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << what << ": " << result.err;
    // rfind at position 0 checks that stderr begins with the "qklog: " prefix.
    EXPECT_EQ(result.err.rfind("qklog: ", 0), 0u) << what << ": " << result.err;
  }
  // A folder with no log is not a broken log: it gives exit 1, like a log name that is not found,
  // not 2.
  auto empty = RunQklog({"log", "cat", Arg(dir / "Empty")});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.err.find("holds no log"), std::string::npos) << empty.err;
}

}  // namespace
