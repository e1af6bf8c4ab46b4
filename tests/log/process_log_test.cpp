// Also covers dll_main.cpp.
// The process log: once-per-process start beside the DLL, QKLog and QKLogEx,
// and the stop. Each scenario runs in a child process with a fresh DLL copy.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "log_test_util.h"
#include "qk_log.h"
#include "support/child_report.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace qktest;

struct Exports {
  decltype(&QKLogInit) init;
  decltype(&QKLogUninit) uninit;
  decltype(&QKLog) log;
  decltype(&QKLogEx) logEx;
  explicit Exports(const ScenarioContext& ctx)
      : init(ctx.Proc<decltype(&QKLogInit)>("QKLogInit")),
        uninit(ctx.Proc<decltype(&QKLogUninit)>("QKLogUninit")),
        log(ctx.Proc<decltype(&QKLog)>("QKLog")),
        logEx(ctx.Proc<decltype(&QKLogEx)>("QKLogEx")) {}
};

std::vector<std::wstring> LogLines(const fs::path& file) { return Lines(ReadUnits(file)); }

// --- scenarios (run in the child) ---

QK_SCENARIO(init_with_name) {
  Exports qk(ctx);
  const std::wstring& name = ctx.args.at(0);
  qk.init(name == L"<null>" ? nullptr : U(name), 0, 0, 1);
  qk.log(U(L"hello"));
  qk.uninit();
  return 0;
}

QK_SCENARIO(restart_is_inert) {
  Exports qk(ctx);
  qk.init(nullptr, 0, 0, 1);
  qk.log(U(L"first start"));
  qk.init(U(L"Other.txt"), 0, 0, 1);  // already started: the first name stays
  qk.log(U(L"still first"));
  qk.uninit();
  qk.log(U(L"after uninit"));
  qk.logEx(U(L"after uninit %d"), 1);
  qk.init(nullptr, 0, 0, 1);
  qk.log(U(L"after restart"));
  return 0;
}

QK_SCENARIO(before_init) {
  Exports qk(ctx);
  qk.log(U(L"nobody listens"));
  qk.logEx(U(L"nobody %s"), L"listens");
  qk.log(nullptr);
  qk.logEx(nullptr);
  qk.uninit();
  return fs::exists(ctx.dllFolder / "Log") ? 1 : 0;
}

QK_SCENARIO(formatting) {
  Exports qk(ctx);
  qk.init(nullptr, 0, 0, 1);
  qk.logEx(U(L"%s and %d and %ls"), L"wide \x4E2D", 42, L"more");
  qk.logEx(U(L"%s"), std::wstring(510, L'a').c_str());
  qk.logEx(U(L"%s"), (std::wstring(510, L'b') + L"c").c_str());
  qk.logEx(U(L"%s"), std::wstring(3000, L'd').c_str());
  qk.logEx(U(L"%s"), L"");  // empty result: no record
  qk.logEx(U(L""));
  qk.log(U(L""));           // an empty record
  qk.logEx(U(L"%d%%"), 100);
  qk.uninit();
  return 0;
}

QK_SCENARIO(threads) {
  Exports qk(ctx);
  qk.init(nullptr, 0, 0, 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&qk, t] {
      for (int i = 0; i < 2000; ++i)
        qk.logEx(U(L"T%d-%d|%s|"), t, i, std::wstring(400, L'.').c_str());
    });
  for (auto& thread : threads) thread.join();
  qk.uninit();
  return 0;
}

QK_SCENARIO(debug_help) {
  Exports qk(ctx);
  auto loaded = [] { return GetModuleHandleW(L"dbghelp.dll") != nullptr ? 1 : 0; };
  int before = loaded();
  qk.init(nullptr, 0, 0, ctx.args.empty() ? 1 : std::stoi(ctx.args.at(0)));
  int started = loaded();
  qk.uninit();
  qktest::Report("dbghelp", std::to_string(before) + " " + std::to_string(started) + " " +
                               std::to_string(loaded()));
  return 0;
}

// QKLogGetFolder before QKLogInit, around the length of the folder, and
// after QKLogUninit. A buffer it must not write keeps its sentinel.
QK_SCENARIO(folder_query) {
  Exports qk(ctx);
  auto getFolder = ctx.Proc<decltype(&QKLogGetFolder)>("QKLogGetFolder");
  std::wstring buffer(2048, L'#');
  auto call = [&](const char* name, int capacity) {
    std::fill(buffer.begin(), buffer.end(), L'#');
    int result = getFolder(reinterpret_cast<QKWChar*>(&buffer[0]), capacity);
    bool untouched = buffer.find_first_not_of(L'#') == std::wstring::npos;
    qktest::Report(name, std::to_string(result) + (untouched ? " untouched" : " written"));
    return result;
  };
  qktest::Report("before_null", static_cast<long long>(getFolder(nullptr, 0)));
  call("before", 100);
  qk.init(nullptr, 0, 0, 1);
  qk.log(U(L"hello"));
  int length = getFolder(nullptr, 0);
  qktest::Report("length", static_cast<long long>(length));
  qktest::Report("null_with_capacity", static_cast<long long>(getFolder(nullptr, 100)));
  call("no_room_for_terminator", length);
  call("zero", 0);
  call("negative", -1);
  call("fits", length + 1);
  qktest::Report("folder", buffer.substr(0, static_cast<size_t>(length)));
  qktest::Report("terminated", static_cast<long long>(buffer[static_cast<size_t>(length)] == L'\0'));
  qk.uninit();
  call("after_uninit", length + 1);
  return 0;
}

// --- tests (run in the test program) ---

// The files under a folder, sub-folders searched, as paths relative to it.
std::set<std::wstring> FilesUnder(const fs::path& folder) {
  std::set<std::wstring> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder).wstring());
  return files;
}

// The log a run of init_with_name leaves at `log`: the byte-order mark, the
// start banner and its empty line, "hello", the closing line and its own.
void ExpectHelloLog(const fs::path& log) {
  std::wstring text = ReadUnits(log);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], L'\xFEFF');
  std::vector<std::wstring> lines = Lines(text.substr(1));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(MessageOf(lines[0]), kBanner);
  EXPECT_EQ(lines[1], L"");  // the banner ends in two line ends
  EXPECT_EQ(MessageOf(lines[2]), L"hello");
  EXPECT_EQ(MessageOf(lines[3]), kClosing);  // so does the closing line
  EXPECT_EQ(lines[4], L"");
}

// The log lies in a Log folder beside the DLL, wherever that is, under the
// given name or "Log.txt"; a name too long for the log path starts nothing.
TEST(ProcessLog, StartsBesideTheDllUnderItsName) {
  struct Case {
    const char* what;
    const wchar_t* folder;  // the DLL's, under the test's own
    std::wstring name;      // "<null>" passes a null name
    const wchar_t* log;     // in the Log folder; null: no log at all
  } const cases[] = {
      {"null name", L".", L"<null>", L"Log.txt"},
      {"empty name", L".", L"", L"Log.txt"},
      {"given name", L".", L"Module \x65E5.log", L"Module \x65E5.log"},
      {"folder outside the ANSI code page", L"\x0416\x03A9\x65E5 app", L"<null>", L"Log.txt"},
      {"name far too long", L".", std::wstring(1100, L'n'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path folder = (dir / c.folder).lexically_normal();
    ScenarioResult result = RunScenario("init_with_name", folder, WithArgs({c.name}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    if (c.log == nullptr) {
      EXPECT_FALSE(fs::exists(folder / "Log"));
      continue;
    }
    EXPECT_EQ(FilesUnder(folder / "Log"), std::set<std::wstring>{c.log});
    ExpectHelloLog(folder / "Log" / c.log);
  }
}

// "<DLL folder>\Log\<name>" and its terminator fit 1024 units up to the last
// unit: a name that fills them starts the log under its whole name, one unit
// more starts nothing (the name is refused, never cut).
TEST(ProcessLog, ANameFitsTheLogPathUpToItsLastUnit) {
  for (size_t over : {0u, 1u}) {
    SCOPED_TRACE(over);
    TempDir dir;
    const size_t room = 1023 - (dir.path().wstring() + L"\\Log\\").size();
    // Sub-folders keep every part of the name within what a file system takes;
    // the test makes them, since the library creates only the Log folder.
    std::wstring name;
    while (room - name.size() > 200) name += std::wstring(150, L's') + L"\\";
    fs::create_directories(dir / "Log" / name);
    name += std::wstring(room - name.size() + over, L'n');
    // TempDir's clean-up lists folders, which stops at 260 units: the long
    // paths go first, one by one, deepest first.
    struct RemoveChain {
      fs::path deepest, stop;
      ~RemoveChain() {
        std::error_code ignored;
        for (fs::path p = deepest; p != stop && p.has_relative_path(); p = p.parent_path())
          fs::remove(p, ignored);
      }
    } removeChain{dir / "Log" / name, dir.path()};
    ScenarioResult result = RunScenario("init_with_name", dir.path(), WithArgs({name}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Looked up by name, not listed, for the same reason.
    const fs::path cut = dir / "Log" / name.substr(0, name.size() - 1);
    if (over == 0) {
      ExpectHelloLog(dir / "Log" / name);
      EXPECT_FALSE(fs::exists(cut));
    } else {
      EXPECT_FALSE(fs::exists(dir / "Log" / name));
      EXPECT_FALSE(fs::exists(cut)) << "the name was cut to fit";
    }
  }
}

TEST(ProcessLog, StartIsOncePerProcess) {
  TempDir dir;
  ScenarioResult result = RunScenario("restart_is_inert", dir.path());
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(FileNames(dir / "Log"), std::vector<std::wstring>{L"Log.txt"});
  std::vector<std::wstring> lines = LogLines(dir / "Log" / "Log.txt");
  std::vector<std::wstring> messages;
  for (const auto& line : lines) messages.push_back(MessageOf(line));
  EXPECT_EQ(messages, (std::vector<std::wstring>{kBanner, L"", L"first start", L"still first",
                                                 kClosing, L""}));
}

TEST(ProcessLog, DebugHelpIsLoadedForEveryCrashOptionAndFreedAtUninit) {
  for (const wchar_t* option : {L"0", L"1", L"2"}) {
    SCOPED_TRACE(fs::path(option).string());
    TempDir dir;
    ScenarioResult result = RunScenario("debug_help", dir.path(), WithArgs({option}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(qktest::ParseReport(result.output)["dbghelp"], "0 1 0") << result.output;
  }
}

TEST(ProcessLog, NothingHappensBeforeInit) {
  TempDir dir;
  EXPECT_EQ(RunScenario("before_init", dir.path()).exitCode, 0);
}

TEST(ProcessLog, QKLogExFormatsWideArgumentsAndKeeps510Units) {
  TempDir dir;
  ASSERT_EQ(RunScenario("formatting", dir.path()).exitCode, 0);
  std::vector<std::wstring> lines = LogLines(dir / "Log" / "Log.txt");
  std::vector<std::wstring> messages;
  for (size_t i = 2; i < lines.size(); ++i) messages.push_back(MessageOf(lines[i]));
  std::vector<std::wstring> expected = {
      L"wide \x4E2D and 42 and more",
      std::wstring(510, L'a'),
      std::wstring(510, L'b'),
      std::wstring(510, L'd'),
      L"",
      L"100%",
      kClosing,
      L"",
  };
  EXPECT_EQ(messages, expected);
}

TEST(ProcessLog, RecordsFromManyThreadsAreWholeAndAllThere) {
  TempDir dir;
  ASSERT_EQ(RunScenario("threads", dir.path()).exitCode, 0);
  std::set<std::wstring> seen;
  size_t records = 0;
  for (const std::wstring& name : FileNames(dir / "Log")) {
    for (const std::wstring& line : LogLines(dir / "Log" / name)) {
      std::wstring message = MessageOf(line);
      if (message.empty() || message[0] != L'T') continue;
      ++records;
      ASSERT_EQ(message.size(), message.find(L'|') + 402) << "a record split or interleaved";
      seen.insert(message.substr(0, message.find(L'|')));
    }
  }
  EXPECT_EQ(records, 8000u);
  EXPECT_EQ(seen.size(), 8000u);
  EXPECT_GE(FileNames(dir / "Log").size(), 2u) << "the log rotated";
}

// Every file below the user's local application data\QK_Log (the fallback
// of a log folder that cannot be used), as paths relative to it.
std::set<std::wstring> FallbackFiles() {
  wchar_t localAppData[MAX_PATH] = {};
  EXPECT_TRUE(SUCCEEDED(
      SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData)));
  return FilesUnder(fs::path(localAppData) / "QK_Log");
}

// Where the folder beside the DLL works, it is the one in use, and nothing is
// written under local application data. QKLogGetFolder hands the folder out
// as GetProtectedPath does, and 0 before QKLogInit.
TEST(ProcessLog, FolderBesideTheDllIsInUseAndLocalAppDataStaysUntouched) {
  TempDir dir;
  std::set<std::wstring> before = FallbackFiles();
  ScenarioResult result = RunScenario("folder_query", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(FallbackFiles(), before);

  auto values = qktest::ParseReport(result.output);
  const std::wstring folder = (dir / "Log").wstring() + L"\\";
  const std::string length = std::to_string(folder.size());
  EXPECT_EQ(values["before_null"], "0");
  EXPECT_EQ(values["before"], "0 untouched");
  EXPECT_EQ(values["length"], length);
  EXPECT_EQ(values["null_with_capacity"], length);
  EXPECT_EQ(values["no_room_for_terminator"], "-1 untouched");
  EXPECT_EQ(values["zero"], "-1 untouched");
  EXPECT_EQ(values["negative"], "-1 untouched");
  EXPECT_EQ(values["fits"], length + " written");
  EXPECT_EQ(values["folder"], qktest::Utf8(folder));
  EXPECT_EQ(values["terminated"], "1");
  EXPECT_EQ(values["after_uninit"], length + " written");
  EXPECT_EQ(FilesUnder(dir / "Log"), std::set<std::wstring>{L"Log.txt"});
  std::vector<std::wstring> lines = LogLines(dir / "Log" / "Log.txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(MessageOf(lines[0]), kBanner);  // no notice of a fallback
}

}  // namespace

namespace {

// Every export of the log family with null, empty and overlong arguments, in
// one process: each call must return its documented result without a crash.
QK_SCENARIO(hostile_arguments) {
  Exports qk(ctx);
  auto create = ctx.Proc<decltype(&LogFileCreate)>("LogFileCreate");
  auto destroy = ctx.Proc<decltype(&LogFileDestroy)>("LogFileDestroy");
  auto logTo = ctx.Proc<decltype(&LogFileLog)>("LogFileLog");
  auto read = ctx.Proc<decltype(&ReadLogFileBuffer)>("ReadLogFileBuffer");
  auto release = ctx.Proc<decltype(&ReleaseLogFileBuffer)>("ReleaseLogFileBuffer");

  std::wstring huge(100000, L'h');
  std::wstring ownLog = (ctx.dllFolder / "own.txt").wstring();
  int failures = 0;
  auto check = [&failures](const char* what, bool ok) {
    if (!ok) {
      qktest::Report("failed", std::string(what));
      ++failures;
    }
  };

  qk.init(U(huge), 0, 0, 1);  // refused: nothing started
  check("overlong init leaves no log folder", !fs::exists(ctx.dllFolder / "Log"));
  qk.init(U(L""), 0, 0, 1);
  qk.log(nullptr);
  qk.log(U(L""));
  qk.log(U(huge));
  qk.logEx(nullptr);
  qk.logEx(U(huge));
  qk.logEx(U(L"%s"), huge.c_str());

  check("create(null)", create(nullptr, 0, 0, 0) == nullptr);
  check("create(empty)", create(U(L""), 0, 0, 0) == nullptr);
  check("create(overlong)", create(U(huge), 0, 0, 0) == nullptr);
  void* handle = create(U(ownLog), 0, 0, 0);
  check("create(ordinary)", handle != nullptr);
  logTo(nullptr, U(L"x"));
  logTo(handle, nullptr);
  logTo(handle, U(L""));
  logTo(handle, U(huge));
  destroy(handle);
  destroy(nullptr);

  check("read(null)", read(nullptr) == nullptr);
  check("read(empty)", read(U(L"")) == nullptr);
  check("read(overlong)", read(U(huge)) == nullptr);
  QKWChar* text = read(U(ownLog));
  check("read(own log)", text != nullptr);
  release(text);
  release(nullptr);
  qk.uninit();
  qk.uninit();
  return failures;
}

TEST(LogExports, HostileArgumentsGetTheirDocumentedResults) {
  TempDir dir;
  ScenarioResult result = RunScenario("hostile_arguments", dir.path());
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::vector<std::wstring> lines = LogLines(dir / "Log" / "Log.txt");
  std::vector<std::wstring> messages;  // of the records only
  for (const auto& line : lines)
    if (!line.empty() && line[0] == L'#') messages.push_back(MessageOf(line));
  std::vector<std::wstring> expected = {kBanner, L"", std::wstring(2048, L'h'),
                                        std::wstring(510, L'h'), std::wstring(510, L'h'),
                                        kClosing};
  EXPECT_EQ(messages, expected);
  // QKLog(null) wrote the memory status line, without a header, between the
  // banner's empty line and the empty record.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(MessageOf(lines[0]), kBanner);
  EXPECT_EQ(lines[1], L"");
  EXPECT_TRUE(std::regex_match(
      lines[2], std::wregex(L"Memory:\t\tPhys\\(\\d+/\\d+ MB\\), PageFile\\(\\d+/\\d+ MB\\)")))
      << fs::path(lines[2]).string();
  EXPECT_EQ(MessageOf(lines[3]), L"");
  std::vector<std::wstring> own = LogLines(dir / "own.txt");
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(own[0].substr(0, 7), L"Memory:");  // a null text
  EXPECT_EQ(MessageOf(own[1]), L"");
  EXPECT_EQ(MessageOf(own[2]), std::wstring(2048, L'h'));
}

}  // namespace
