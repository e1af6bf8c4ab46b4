// Also covers bugsplat_exports.cpp, client_sender.cpp.
// The crash-reporter bridge in a process of its own: a copy of QK_Log.dll with
// "CrashReport.ini" and a stand-in BugSplat64.dll beside it. The stand-in and
// the scenario append to one transcript, "BugSplat64.calls.txt" beside the
// DLL: the stand-in its calls (see the stand-in's source for the lines), the
// scenario a "step" line before each step and "host-callback" whenever the
// host callback runs. When its steps are done the scenario reports each line
// of the transcript to the test as "transcript".
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qk_crash.h"
#include "qk_log.h"
#include "support/child_report.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::TempDir;
using Lines = std::vector<std::string>;

constexpr char kTranscript[] = "BugSplat64.calls.txt";

std::string Narrow(const std::wstring& text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();
  return out;
}

// ---- the child ------------------------------------------------------------

fs::path g_transcript;

void Note(const std::string& line) { std::ofstream(g_transcript, std::ios::app) << line << "\n"; }

// Hands the transcript to the parent test when the scenario ends, whichever
// way it ends.
struct TranscriptRelay {
  ~TranscriptRelay() {
    std::ifstream in(g_transcript);
    for (std::string line; std::getline(in, line);) qktest::Report("transcript", line);
  }
};

int HostCallback() {
  Note("host-callback");
  return 1;
}

// Lets an invalid parameter return to its caller once the library's handler,
// which chains to it, is done.
void __cdecl HostInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t) {
  Note("host-invalid-parameter");
}

// Runs the steps given as arguments, in order:
//   init / init-no-crash   QKLogInit with crashReportOption 0 / 1
//   active=N               SetBugSplatActiveDialog(N)
//   callback / callback=null   SetBugSplatCallBack with the host callback / null
//   report                 CreateReportWithoutCrash
//   loaded                 notes whether BugSplat64.dll is loaded
//   log                    QKLog, to show the process goes on
//   install                ucrtbase.dll loaded with a host invalid-parameter
//                          handler, then QKInstallFaultHandlers
//   invalid-parameter      ucrtbase.dll's _close(7777)
QK_SCENARIO(bridge_steps) {
  g_transcript = ctx.dllFolder / kTranscript;
  TranscriptRelay relay;
  auto init = ctx.Proc<decltype(&QKLogInit)>("QKLogInit");
  auto log = ctx.Proc<decltype(&QKLog)>("QKLog");
  auto active = ctx.Proc<decltype(&SetBugSplatActiveDialog)>("SetBugSplatActiveDialog");
  auto callBack = ctx.Proc<decltype(&SetBugSplatCallBack)>("SetBugSplatCallBack");
  auto report = ctx.Proc<decltype(&CreateReportWithoutCrash)>("CreateReportWithoutCrash");
  for (const std::wstring& step : ctx.args) {
    Note("step\t" + Narrow(step));
    if (step == L"init") {
      init(nullptr, 0, 0, 0);
    } else if (step == L"init-no-crash") {
      init(nullptr, 0, 0, 1);
    } else if (step.rfind(L"active=", 0) == 0) {
      active(std::stoi(step.substr(7)));
    } else if (step == L"callback") {
      callBack(&HostCallback);
    } else if (step == L"callback=null") {
      callBack(nullptr);
    } else if (step == L"report") {
      report();
    } else if (step == L"loaded") {
      Note(std::string("loaded\t") + (GetModuleHandleW(L"BugSplat64.dll") != nullptr ? "1" : "0"));
    } else if (step == L"install") {
      HMODULE ucrt = LoadLibraryW(L"ucrtbase.dll");
      using SetHandler = void*(__cdecl*)(decltype(&HostInvalidParameter));
      reinterpret_cast<SetHandler>(reinterpret_cast<void*>(
          GetProcAddress(ucrt, "_set_invalid_parameter_handler")))(&HostInvalidParameter);
      ctx.Proc<decltype(&QKInstallFaultHandlers)>("QKInstallFaultHandlers")();
    } else if (step == L"invalid-parameter") {
      using Close = int(__cdecl*)(int);
      reinterpret_cast<Close>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"ucrtbase.dll"), "_close")))(7777);
    } else if (step == L"log") {
      log(reinterpret_cast<const QKWChar*>(L"still running"));
    } else {
      return 3;
    }
  }
  return 0;
}

// ---- the test side --------------------------------------------------------

enum class Client { kNone, kFull, kLacking };

struct Setting {
  std::string key;
  std::string value;
};
using Settings = std::vector<Setting>;

const Settings kComplete = {{"product_name", "Product"},
                            {"product_version", "1.0"},
                            {"database_name", "Db"},
                            {"mail", "me@example.com"},
                            {"fulldump", "1"}};

Settings Without(Settings settings, const std::string& key) {
  settings.erase(std::remove_if(settings.begin(), settings.end(),
                                [&](const Setting& s) { return s.key == key; }),
                 settings.end());
  return settings;
}

Settings With(Settings settings, const std::string& key, const std::string& value) {
  for (Setting& s : settings)
    if (s.key == key) s.value = value;
  return settings;
}

std::string Ini(const Settings& settings, const std::string& section = "bug_splat") {
  std::string text = "; crash reporting\r\n[" + section + "]\r\n";
  for (const Setting& s : settings) text += s.key + "=" + s.value + "\r\n";
  return text;
}

struct BridgeRun {
  int exitCode = -1;
  Lines transcript;
};

BridgeRun RunBridge(const fs::path& folder, Client client, const std::optional<std::string>& ini,
                    const std::vector<std::wstring>& steps) {
  fs::create_directories(folder);
  if (ini) qktest::WriteText(folder / "CrashReport.ini", *ini);
  if (client != Client::kNone) {
    fs::copy_file(qktest::BuildOutputPath(client == Client::kFull ? QKLOG_BUGSPLAT_FULL
                                                                  : QKLOG_BUGSPLAT_LACKING),
                  folder / "BugSplat64.dll");
  }
  qktest::RunOptions options;
  options.args = steps;
  BridgeRun run;
  qktest::ScenarioResult result = qktest::RunScenario("bridge_steps", folder, options);
  run.exitCode = result.exitCode;
  run.transcript = qktest::ReportedValues(result.output, "transcript");
  return run;
}

// The lines whose first field is one of kinds.
Lines Only(const Lines& lines, const std::set<std::string>& kinds) {
  Lines kept;
  for (const std::string& line : lines)
    if (kinds.count(line.substr(0, line.find('\t'))) != 0) kept.push_back(line);
  return kept;
}

// What arming from kComplete-like settings records.
Lines Arming(const std::string& flags, const std::string& mail = "me@example.com",
             const std::optional<std::string>& fullDump = "1") {
  Lines lines = {"ctor\tDb\tProduct\t1.0\t(null)\t" + flags, "setDefaultUserEmail\t" + mail,
                 "setCallback\t1"};
  if (fullDump) lines.push_back("enableFullMemoryDumpAndExit\t" + *fullDump);
  return lines;
}

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct BridgeCase {
  const char* name;
  Client client;
  std::optional<std::string> ini;
  std::vector<std::wstring> steps;
  Lines expected;
  std::set<std::string> only = {};  // empty: the whole transcript
};

void PrintTo(const BridgeCase& c, std::ostream* out) { *out << c.name; }

class BridgeScenario : public testing::TestWithParam<BridgeCase> {};

TEST_P(BridgeScenario, Transcript) {
  const BridgeCase& c = GetParam();
  TempDir dir;
  BridgeRun run = RunBridge(dir.path(), c.client, c.ini, c.steps);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(c.only.empty() ? run.transcript : Only(run.transcript, c.only), c.expected);
}

std::string CaseName(const testing::TestParamInfo<BridgeCase>& info) { return info.param.name; }

const Lines kInitUnarmed = {"step\tinit", "step\tloaded", "loaded\t0"};

Lines InitArmed(const Lines& arming) {
  return Concat({{"step\tinit", "attach"}, arming, {"step\tloaded", "loaded\t1"}});
}

// The client is loaded only when QKLogInit finds the three required settings;
// "mail" and "fulldump" only shape the calls.
INSTANTIATE_TEST_SUITE_P(
    Settings, BridgeScenario,
    testing::Values(
        BridgeCase{"Complete", Client::kFull, Ini(kComplete), {L"init", L"loaded"},
                   InitArmed(Arming("4"))},
        BridgeCase{"NoProductName", Client::kFull, Ini(Without(kComplete, "product_name")),
                   {L"init", L"loaded"}, kInitUnarmed},
        BridgeCase{"NoProductVersion", Client::kFull, Ini(Without(kComplete, "product_version")),
                   {L"init", L"loaded"}, kInitUnarmed},
        BridgeCase{"NoDatabaseName", Client::kFull, Ini(Without(kComplete, "database_name")),
                   {L"init", L"loaded"}, kInitUnarmed},
        BridgeCase{"EmptyDatabaseName", Client::kFull, Ini(With(kComplete, "database_name", "")),
                   {L"init", L"loaded"}, kInitUnarmed},
        BridgeCase{"OtherSection", Client::kFull, Ini(kComplete, "bugsplat"), {L"init", L"loaded"},
                   kInitUnarmed},
        BridgeCase{"NoSettingsFile", Client::kFull, std::nullopt, {L"init", L"loaded"},
                   kInitUnarmed},
        BridgeCase{"CrashReportingOff", Client::kFull, Ini(kComplete),
                   {L"init-no-crash", L"loaded"}, {"step\tinit-no-crash", "step\tloaded", "loaded\t0"}},
        BridgeCase{"NoMail", Client::kFull, Ini(Without(kComplete, "mail")), {L"init", L"loaded"},
                   InitArmed(Arming("4", ""))},
        BridgeCase{"NoFullDump", Client::kFull, Ini(Without(kComplete, "fulldump")),
                   {L"init", L"loaded"}, InitArmed(Arming("4", "me@example.com", std::nullopt))},
        BridgeCase{"FullDumpEmpty", Client::kFull, Ini(With(kComplete, "fulldump", "")),
                   {L"init", L"loaded"}, InitArmed(Arming("4", "me@example.com", std::nullopt))},
        BridgeCase{"FullDumpZero", Client::kFull, Ini(With(kComplete, "fulldump", "0")),
                   {L"init", L"loaded"}, InitArmed(Arming("4", "me@example.com", "0"))},
        BridgeCase{"FullDumpTwo", Client::kFull, Ini(With(kComplete, "fulldump", "2")),
                   {L"init", L"loaded"}, InitArmed(Arming("4", "me@example.com", "1"))},
        BridgeCase{"FullDumpYes", Client::kFull, Ini(With(kComplete, "fulldump", "yes")),
                   {L"init", L"loaded"}, InitArmed(Arming("4", "me@example.com", "0"))},
        BridgeCase{"FullDumpNegative", Client::kFull, Ini(With(kComplete, "fulldump", "-7")),
                   {L"init", L"loaded"}, InitArmed(Arming("4", "me@example.com", "1"))}),
    CaseName);

// A client that cannot be bound leaves the bridge unarmed and the process
// running; the lacking one is loaded, found wanting and never constructed.
INSTANTIATE_TEST_SUITE_P(
    Client, BridgeScenario,
    testing::Values(
        BridgeCase{"Missing", Client::kNone, Ini(kComplete), {L"init", L"loaded", L"report", L"log"},
                   {"step\tinit", "step\tloaded", "loaded\t0", "step\treport", "step\tlog"}},
        BridgeCase{"LacksCreateReport", Client::kLacking, Ini(kComplete),
                   {L"init", L"loaded", L"report", L"log"},
                   {"step\tinit", "attach", "step\tloaded", "loaded\t0", "step\treport",
                    "step\tlog"}}),
    CaseName);

const std::set<std::string> kLifecycle = {"step", "attach", "ctor", "dtor"};

Lines Ctor(const std::string& flags) { return {"ctor\tDb\tProduct\t1.0\t(null)\t" + flags}; }

// SetBugSplatActiveDialog before QKLogInit only picks the flags; after it, it
// replaces the sender. -2 keeps the flags.
INSTANTIATE_TEST_SUITE_P(
    Flags, BridgeScenario,
    testing::Values(
        BridgeCase{"Default", Client::kFull, Ini(kComplete), {L"init"},
                   Concat({{"step\tinit", "attach"}, Ctor("4")}), kLifecycle},
        BridgeCase{"ZeroBeforeInit", Client::kFull, Ini(kComplete), {L"active=0", L"init"},
                   Concat({{"step\tactive=0", "step\tinit", "attach"}, Ctor("5")}), kLifecycle},
        BridgeCase{"OneBeforeInit", Client::kFull, Ini(kComplete), {L"active=0", L"active=1", L"init"},
                   Concat({{"step\tactive=0", "step\tactive=1", "step\tinit", "attach"}, Ctor("4")}),
                   kLifecycle},
        BridgeCase{"SevenBeforeInit", Client::kFull, Ini(kComplete),
                   {L"active=0", L"active=7", L"init"},
                   Concat({{"step\tactive=0", "step\tactive=7", "step\tinit", "attach"}, Ctor("4")}),
                   kLifecycle},
        BridgeCase{"DisarmKeepsFlags", Client::kFull, Ini(kComplete),
                   {L"active=0", L"active=-2", L"init"},
                   Concat({{"step\tactive=0", "step\tactive=-2", "step\tinit", "attach"}, Ctor("5")}),
                   kLifecycle},
        BridgeCase{"ZeroAfterInit", Client::kFull, Ini(kComplete), {L"init", L"active=0"},
                   Concat({{"step\tinit", "attach"}, Ctor("4"), {"step\tactive=0", "dtor"},
                           Ctor("5")}),
                   kLifecycle},
        BridgeCase{"SevenAfterInit", Client::kFull, Ini(kComplete), {L"init", L"active=0", L"active=7"},
                   Concat({{"step\tinit", "attach"}, Ctor("4"), {"step\tactive=0", "dtor"},
                           Ctor("5"), {"step\tactive=7", "dtor"}, Ctor("4")}),
                   kLifecycle}),
    CaseName);

// After a fresh QKLogInit the log folder holds Log.txt only: one attachment.
Lines OneAttachmentReport(const std::string& logFile, bool hook) {
  Lines lines = {"createReport", "count\t1\t1"};
  if (hook) lines.push_back("host-callback");
  lines.push_back("path\t1\t1\t" + logFile);
  return lines;
}

class BridgeReport : public testing::Test {
 protected:
  TempDir dir_;
  std::string LogFile() const { return Narrow((dir_.path() / "Log" / "Log.txt").wstring()); }
};

// Disarmed, a report only runs the hook; 0 re-arms from the settings file
// QKLogInit remembered, with the dialog off.
TEST_F(BridgeReport, DisarmThenRearmFromTheRememberedSettings) {
  BridgeRun run = RunBridge(dir_.path(), Client::kFull, Ini(kComplete),
                            {L"callback", L"init", L"active=-2", L"report", L"active=0", L"report"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript,
            Concat({{"step\tcallback", "step\tinit", "attach"}, Arming("4"),
                    {"step\tactive=-2", "dtor", "step\treport", "host-callback", "step\tactive=0"},
                    Arming("5"), {"step\treport", "host-callback"},
                    OneAttachmentReport(LogFile(), true)}));
}

// A fault the client never sees (here an invalid parameter) is handed to
// it by the installed handlers, before the host's own handler runs.
TEST_F(BridgeReport, AFaultTheClientCannotSeeIsReported) {
  BridgeRun run = RunBridge(dir_.path(), Client::kFull, Ini(kComplete),
                            {L"init", L"install", L"invalid-parameter"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Only(run.transcript, {"step", "createReport", "host-invalid-parameter"}),
            (Lines{"step\tinit", "step\tinstall", "step\tinvalid-parameter", "createReport",
                   "host-invalid-parameter"}));
}

// A null callback leaves the earlier one in place; alone it installs nothing.
TEST_F(BridgeReport, NullCallbackKeepsTheEarlierOne) {
  BridgeRun run = RunBridge(dir_.path(), Client::kFull, Ini(kComplete),
                            {L"init", L"callback", L"callback=null", L"report"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript,
            Concat({{"step\tinit", "attach"}, Arming("4"),
                    {"step\tcallback", "step\tcallback=null", "step\treport", "host-callback"},
                    OneAttachmentReport(LogFile(), true)}));
}

TEST_F(BridgeReport, NullCallbackAloneInstallsNoHook) {
  BridgeRun run =
      RunBridge(dir_.path(), Client::kFull, Ini(kComplete), {L"init", L"callback=null", L"report"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, Concat({{"step\tinit", "attach"}, Arming("4"),
                                    {"step\tcallback=null", "step\treport"},
                                    OneAttachmentReport(LogFile(), false)}));
}

// The client is offered every file of the real log folder, in the order the
// folder lists them, and never a sub-folder.
TEST_F(BridgeReport, OffersEveryFileOfTheLogFolder) {
  fs::path logFolder = dir_.path() / "Log";
  fs::create_directories(logFolder / "sub");
  fs::create_directories(logFolder / "empty");
  qktest::WriteText(logFolder / "sub" / "inner.txt", "inner");
  qktest::WriteText(logFolder / "older.txt", "older");
  // Dated today: opening the process log deletes older dated files.
  SYSTEMTIME today;
  GetLocalTime(&today);
  char archive[64];
  snprintf(archive, sizeof archive, "%04d_%02d_%02d_03_04_05_Log.txt", today.wYear, today.wMonth,
           today.wDay);
  qktest::WriteText(logFolder / archive, "archive");
  qktest::WriteText(logFolder / "noext", "x");

  BridgeRun run = RunBridge(dir_.path(), Client::kFull, Ini(kComplete), {L"init", L"report"});
  EXPECT_EQ(run.exitCode, 0);

  Lines expected;
  for (const auto& entry : fs::directory_iterator(logFolder))
    if (!entry.is_directory())
      expected.push_back("path\t" + std::to_string(expected.size() + 1) + "\t1\t" +
                         Narrow(entry.path().wstring()));
  ASSERT_EQ(expected.size(), 4u);
  Lines protocol = Only(run.transcript, {"count", "path"});
  ASSERT_FALSE(protocol.empty());
  EXPECT_EQ(protocol.front(), "count\t1\t4");
  EXPECT_EQ(Lines(protocol.begin() + 1, protocol.end()), expected);
}

}  // namespace
