// qklog log cat on logs that QK_Log.dll itself wrote: the banner, records
// whose text holds line breaks or characters outside the Basic Multilingual
// Plane, a memory status line, a reopen, rotations (two of them within one
// second, whose archives the engine joins into one file) and two threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>
#include <thread>

#include "qk_log.h"
#include "qklog/run_program.h"
#include "support/child_report.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

namespace {

namespace fs = std::filesystem;
using qktest::U;

constexpr int kMaxFirstRotations = 8;  // archives stay under the pruning limit of ten
constexpr int kThreadRecords = 700;

struct Log {
  decltype(&LogFileCreate) create;
  decltype(&LogFileLog) log;
  decltype(&LogFileDestroy) destroy;
};

uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A record of about 4 KiB: "<tag> " and padding up to the 2048-unit cut.
std::wstring Big(const std::wstring& tag) { return tag + L" " + std::wstring(2100, L'x'); }

// Writes the log at args[0]; prints "rotations=<n> same-second=<0|1>".
QK_SCENARIO(write_rich_log) {
  Log api{ctx.Proc<decltype(&LogFileCreate)>("LogFileCreate"), ctx.Proc<decltype(&LogFileLog)>("LogFileLog"),
          ctx.Proc<decltype(&LogFileDestroy)>("LogFileDestroy")};
  const std::wstring path = ctx.args.at(0);
  void* log = api.create(U(path), /*systemInfo=*/1, 0, 0);
  if (log == nullptr) return 1;
  api.log(log, U(L"m-0 start"));
  api.log(log, U(L"m-1 multi\r\nline two\r\nline three"));
  api.log(log, U(L"m-2 smile \U0001F600 and \U0001D11E"));
  api.log(log, nullptr);  // the memory status line
  api.destroy(log);
  log = api.create(U(path), 1, 0, 0);  // reopened: a byte-order mark mid-file
  if (log == nullptr) return 2;
  api.log(log, U(L"m-3 after the reopen"));

  // Big records until two rotations fall within one second.
  int rotations = 0;
  bool sameSecond = false;
  WORD lastSecond = 0xFFFF, lastMinute = 0xFFFF;
  uint64_t size = FileSize(path);
  for (int n = 0; rotations < kMaxFirstRotations && !sameSecond; ++n) {
    api.log(log, U(Big(L"b-" + std::to_wstring(n))));
    uint64_t now = FileSize(path);
    if (now < size) {
      SYSTEMTIME time;
      GetLocalTime(&time);
      sameSecond = time.wSecond == lastSecond && time.wMinute == lastMinute;
      lastSecond = time.wSecond;
      lastMinute = time.wMinute;
      ++rotations;
    }
    size = now;
  }

  // Two threads at once, with one more rotation or so between them.
  auto worker = [&](wchar_t name) {
    for (int n = 0; n < kThreadRecords; ++n) {
      api.log(log, U(Big(std::wstring(1, name) + L"-" + std::to_wstring(n))));
    }
  };
  std::thread first(worker, L'p'), second(worker, L'q');
  first.join();
  second.join();
  api.log(log, U(L"m-4 end"));
  api.destroy(log);
  qktest::Report("rotations", rotations);
  qktest::Report("same-second", sameSecond ? 1 : 0);
  return 0;
}

struct Record {
  std::string time;
  std::string thread;
  std::string text;  // the first line of the message
};

// The records of qklog's output, and the number of banners in it.
std::vector<Record> Records(const std::string& out, int* banners) {
  std::vector<Record> records;
  std::istringstream lines(out);
  std::string line;
  *banners = 0;
  while (std::getline(lines, line)) {
    if (line == "-------------------Your System-------------------") ++*banners;
    if (line.size() > 30 && line[0] == '#' && line[24] == '#' && line[25] == '[') {
      size_t close = line.find("]  ");
      records.push_back({line.substr(1, 23), line.substr(26, close - 26), line.substr(close + 3)});
    }
  }
  return records;
}

TEST(QklogWineLog, CatGivesEveryRecordOfADllWrittenLogOnceAndInOrder) {
  qktest::TempDir dir;
  const fs::path logPath = dir / "Log" / "Module.txt";
  fs::create_directories(logPath.parent_path());
  qktest::ScenarioResult written = qktest::RunScenario("write_rich_log", dir / "dll",
                                                       qktest::WithArgs({logPath.wstring()}));
  ASSERT_EQ(written.exitCode, 0) << written.output;
  auto figures = qktest::ParseReport(written.output);
  ASSERT_TRUE(figures.count("rotations") == 1 && figures.count("same-second") == 1) << written.output;
  int rotations = std::stoi(figures["rotations"]), sameSecond = std::stoi(figures["same-second"]);
  ASSERT_EQ(sameSecond, 1) << "no two rotations within one second: " << written.output;

  int archives = 0;
  for (const auto& entry : fs::directory_iterator(logPath.parent_path())) {
    if (entry.path().filename() != "Module.txt") ++archives;
  }

  qktest::ProgramResult cat = qktest::RunQklog({"log", "cat", logPath.parent_path().u8string()});
  ASSERT_EQ(cat.exitCode, 0) << cat.err;
  EXPECT_EQ(cat.err, "");
  EXPECT_EQ(cat.out.find("\xEF\xBB\xBF"), std::string::npos) << "a byte-order mark was left in";
  EXPECT_NE(cat.out.find("]  m-1 multi\nline two\nline three\n#"), std::string::npos);
  EXPECT_NE(cat.out.find("]  m-2 smile \xF0\x9F\x98\x80 and \xF0\x9D\x84\x9E\n"), std::string::npos);
  EXPECT_NE(cat.out.find("\nMemory:\t\tPhys("), std::string::npos);

  int banners = 0;
  std::vector<Record> records = Records(cat.out, &banners);
  // One banner for the new file and one per rotation; two rotations of one
  // second share an archive file, so there are fewer archives than rotations.
  EXPECT_GE(banners - 1, rotations);
  EXPECT_LT(archives, banners - 1);

  std::map<std::string, int> next;  // per series: the number expected next
  std::map<std::string, std::string> threadOf;
  std::string lastTime;
  for (const Record& record : records) {
    EXPECT_GE(record.time, lastTime) << "records out of time order at " << record.text.substr(0, 20);
    lastTime = record.time;
    size_t dash = record.text.find('-');
    size_t blank = record.text.find_first_of(" \n");
    ASSERT_NE(dash, std::string::npos) << record.text.substr(0, 40);
    std::string series = record.text.substr(0, dash);
    int number = std::stoi(record.text.substr(dash + 1, blank - dash - 1));
    EXPECT_EQ(number, next[series]) << "series " << series << ": a record lost, doubled or out of order";
    next[series] = number + 1;
    if (series == "p" || series == "q") {
      if (threadOf[series].empty()) threadOf[series] = record.thread;
      EXPECT_EQ(record.thread, threadOf[series]);
    }
  }
  EXPECT_EQ(next["m"], 5);
  EXPECT_EQ(next["p"], kThreadRecords);
  EXPECT_EQ(next["q"], kThreadRecords);
  EXPECT_GT(next["b"], 0);
  EXPECT_NE(threadOf["p"], threadOf["q"]);

  qktest::ProgramResult stats = qktest::RunQklog({"log", "stats", logPath.u8string()});
  EXPECT_EQ(stats.exitCode, 0) << stats.err;
  EXPECT_NE(stats.out.find("records: " + std::to_string(records.size()) + "\n"), std::string::npos) << stats.out;
}

}  // namespace
