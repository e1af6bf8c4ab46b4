// Two processes writing one log: both start the process log beside the same
// DLL copy, wait until the other has started it too, and write records enough
// for several rotations.
// One holds the log's own name, the other writes its sibling named after its
// process id; nothing is lost, doubled, torn or mixed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "log/housekeeping_rules.h"
#include "log_test_util.h"
#include "qk_log.h"
#include "support/child_report.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace qktest;

constexpr int kRecords = 8000;  // about 16 MB of records: three rotations or more
const std::wstring kPadding(1000, L'.');

std::wstring Record(const std::wstring& tag, int i) {
  return L"P" + tag + L"-" + std::to_wstring(i) + L"|" + kPadding + L"|";
}

// --- scenario (runs in the child) ---

QK_SCENARIO(write_process_log) {
  auto init = ctx.Proc<decltype(&QKLogInit)>("QKLogInit");
  auto log = ctx.Proc<decltype(&QKLog)>("QKLog");
  auto uninit = ctx.Proc<decltype(&QKLogUninit)>("QKLogUninit");
  const std::wstring& tag = ctx.args.at(0);
  qktest::Report("pid", static_cast<long long>(GetCurrentProcessId()));
  init(nullptr, 0, 0, 1);
  // Both processes hold their log before either writes: a process started
  // late on a loaded machine must not find the other one already gone.
  std::ofstream(ctx.dllFolder / (L"started." + tag)).put('1');
  const fs::path other = ctx.dllFolder / (tag == L"A" ? L"started.B" : L"started.A");
  for (int waited = 0; !fs::exists(other) && waited < 60000; waited += 10) Sleep(10);
  for (int i = 0; i < kRecords; ++i) log(U(Record(tag, i)));
  uninit();
  return 0;
}

// --- tests ---

TEST(LogSharing, TwoProcessesOnOneProcessLogKeepEveryRecordApart) {
  TempDir dir;
  fs::copy_file(BuiltDllPath(), dir / "QK_Log.dll");
  RunOptions options;
  options.copyDll = false;
  ScenarioResult results[2];
  {
    std::thread a([&] {
      RunOptions o = options;
      o.args = {L"A"};
      results[0] = RunScenario("write_process_log", dir.path(), o);
    });
    std::thread b([&] {
      RunOptions o = options;
      o.args = {L"B"};
      results[1] = RunScenario("write_process_log", dir.path(), o);
    });
    a.join();
    b.join();
  }
  ASSERT_EQ(results[0].exitCode, 0);
  ASSERT_EQ(results[1].exitCode, 0);
  const std::wstring pids[2] = {
      std::to_wstring(std::stoul(qktest::ParseReport(results[0].output).at("pid"))),
      std::to_wstring(std::stoul(qktest::ParseReport(results[1].output).at("pid")))};

  // Every file of the folder belongs to one log: Log.txt, a sibling, or an
  // archive of either; its records all come from one process.
  fs::path folder = dir / "Log";
  std::map<std::wstring, std::multiset<std::wstring>> tagsByLog;  // live name -> tags seen
  std::map<std::wstring, int> seen;
  std::map<std::wstring, uintmax_t> archived;  // live name -> bytes in its archives
  for (const std::wstring& name : FileNames(folder)) {
    SCOPED_TRACE(fs::path(name).string());
    std::wstring live = name;
    if (IsDatedName(name)) {
      live = name.substr(kArchivePrefixUnits);
      archived[live] += fs::file_size(folder / name);
    }
    ASSERT_TRUE(live == L"Log.txt" || IsSiblingOf(live, L"Log.txt"));
    std::vector<unsigned char> bytes = ReadBytes(folder / name);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    std::wstring text = ReadUnits(folder / name);
    ASSERT_EQ(text.find(L'\0'), std::wstring::npos) << "NUL units";
    for (const std::wstring& line : Lines(text)) {
      if (line.empty()) continue;  // the start line carries its own line end
      ASSERT_EQ(line[0], L'#') << "a torn record";
      std::wstring message = MessageOf(line);
      if (message.empty() || message[0] != L'P') continue;  // start and closing lines
      size_t bar = message.find(L'|');
      ASSERT_NE(bar, std::wstring::npos);
      ASSERT_EQ(message.substr(bar), L"|" + kPadding + L"|") << "a torn record";
      ++seen[message.substr(1, bar - 1)];
      tagsByLog[live].insert(message.substr(1, 1));
    }
  }
  for (const wchar_t* tag : {L"A", L"B"})
    for (int i = 0; i < kRecords; ++i)
      ASSERT_EQ(seen[std::wstring(tag) + L"-" + std::to_wstring(i)], 1) << "record " << i;
  EXPECT_EQ(seen.size(), 2u * kRecords);

  // One process held Log.txt, the other wrote Log.<its id>.txt.
  ASSERT_EQ(tagsByLog.size(), 2u);
  for (const auto& [live, tags] : tagsByLog) {
    std::set<std::wstring> distinct(tags.begin(), tags.end());
    ASSERT_EQ(distinct.size(), 1u) << "records of both processes in one log";
    if (live != L"Log.txt") {
      int writer = *distinct.begin() == L"A" ? 0 : 1;
      EXPECT_EQ(live, SiblingFileName(L"Log.txt", std::stoul(pids[writer])));
    }
  }
  for (const auto& [live, bytes] : archived)
    EXPECT_GT(bytes, 2u * 5242880) << "each log rotates several times";
  EXPECT_EQ(archived.size(), 2u);
}

}  // namespace
