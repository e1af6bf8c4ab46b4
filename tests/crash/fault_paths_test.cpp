// Where the exception filter's dump and fault report go: into the log folder
// once QKLogInit has run, where the host says, or nowhere.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "captured_fault.h"
#include "crash/fault_paths.h"
#include "log/housekeeping_rules.h"
#include "minidump_facts.h"
#include "qk_crash.h"
#include "support/child_report.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

namespace {

namespace fs = std::filesystem;
using qktest::TempDir;
using qktest::U;

const std::string kAccessViolation =
    "The thread tried to read from or write to a virtual address for which it does not have "
    "the appropriate access. \r\n";
const std::string kIntegerDivide =
    "The thread tried to divide an integer value by an integer divisor of zero. \r\n";

std::string ReadText(const fs::path& file) {
  std::vector<unsigned char> bytes = qktest::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

std::set<std::wstring> Names(const fs::path& folder) {
  std::set<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// args: how the host sets the paths ("default", "off_before_init",
// "off_after_init", "own <dump> <report>"); then faults with an access
// violation and an integer division by zero, or, for "own" (each dump takes
// Wine many seconds), with no fault information at all and then an access
// violation.
QK_SCENARIO(faults_after_init) {
  auto init = ctx.Proc<void (*)(const unsigned short*, int, int, unsigned)>("QKLogInit");
  auto filter = ctx.Proc<LONG (*)(EXCEPTION_POINTERS*)>("SEHExceptionFilter");
  auto setPaths = ctx.Proc<int (*)(const unsigned short*, const unsigned short*)>("SetFaultFilePaths");
  const std::wstring mode = ctx.args.at(0);
  if (mode == L"off_before_init") setPaths(nullptr, nullptr);
  if (mode == L"own") setPaths(U(ctx.args.at(1)), U(ctx.args.at(2)));
  init(nullptr, 0, 0, /*no crash reporting*/ 1);
  if (mode == L"off_after_init") setPaths(U(L""), U(L""));

  qktest::Report("pid", static_cast<long long>(GetCurrentProcessId()));
  qktest::Report("thread", static_cast<long long>(GetCurrentThreadId()));
  LONG results = 0;
  qktest::CapturedFault accessViolation(0xC0000005u);
  if (mode == L"own") {
    results |= filter(nullptr);
    results |= filter(&accessViolation.pointers);
  } else {
    results |= filter(&accessViolation.pointers);
    qktest::CapturedFault integerDivide(0xC0000094u);
    results |= filter(&integerDivide.pointers);
  }
  qktest::Report("results", static_cast<long long>(results));
  return 0;
}

TEST(FaultFiles, QKLogInitPutsADumpAndAReportInTheLogFolder) {
  TempDir dir;
  qktest::ScenarioResult result =
      qktest::RunScenario("faults_after_init", dir.path(), qktest::WithArgs({L"default"}));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto values = qktest::ParseReport(result.output);
  EXPECT_EQ(values["results"], "0");

  fs::path logFolder = dir / "Log";
  std::wstring dumpName;
  for (const std::wstring& name : Names(logFolder))
    if (name != L"Log.txt" && name != L"FaultReport.txt") {
      EXPECT_TRUE(dumpName.empty()) << "a second extra file: " << fs::path(name);
      dumpName = name;
    }
  const std::wregex named(L"\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_Fault_(\\d+)\\.dmp");
  std::wsmatch m;
  ASSERT_TRUE(std::regex_match(dumpName, m, named)) << fs::path(dumpName);
  EXPECT_EQ(m[1].str(), std::wstring(values["pid"].begin(), values["pid"].end()));
  // Old dumps leave with the old archives at the folder's clean-up by date;
  // neither file counts as an archive of the log.
  EXPECT_TRUE(IsDatedName(dumpName));
  EXPECT_FALSE(IsArchiveOf(dumpName, L"Log.txt"));
  EXPECT_FALSE(IsDatedName(L"FaultReport.txt"));
  EXPECT_FALSE(IsArchiveOf(L"FaultReport.txt", L"Log.txt"));

  // The first fault's dump stays; the second only adds its line.
  qktest::MinidumpFacts dump = qktest::ReadMinidumpFacts(logFolder / dumpName);
  EXPECT_TRUE(dump.whole);
  EXPECT_TRUE(dump.hasException);
  EXPECT_EQ(dump.exceptionCode, 0xC0000005u);
  EXPECT_EQ(std::to_string(dump.exceptionThread), values["thread"]);
  EXPECT_NE(std::find(dump.threads.begin(), dump.threads.end(), dump.exceptionThread),
            dump.threads.end());

  EXPECT_EQ(ReadText(logFolder / "FaultReport.txt"), kAccessViolation + kIntegerDivide);
}

TEST(FaultFiles, TheHostsOwnPathsHoldTheFilesAndQKLogInitKeepsThem) {
  TempDir dir;
  fs::path dump = dir / "own" / "crash.dmp";
  fs::path report = dir / "own" / "faults.txt";
  fs::create_directories(dump.parent_path());
  qktest::WriteText(report, "earlier\r\n");
  qktest::ScenarioResult result = qktest::RunScenario(
      "faults_after_init", dir.path(), qktest::WithArgs({L"own", dump.wstring(), report.wstring()}));
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(qktest::ParseReport(result.output)["results"], "0");

  EXPECT_EQ(Names(dir / "Log"), std::set<std::wstring>{L"Log.txt"});
  // The first call had no fault information: a dump of the process without
  // an exception, which the second fault keeps, and a line for an unknown
  // code.
  qktest::MinidumpFacts facts = qktest::ReadMinidumpFacts(dump);
  EXPECT_TRUE(facts.whole);
  EXPECT_FALSE(facts.hasException);
  EXPECT_FALSE(facts.threads.empty());
  EXPECT_EQ(ReadText(report), "earlier\r\nUnknow code .\r\n" + kAccessViolation);
}

TEST(FaultFiles, EmptyPathsTurnBothFilesOff) {
  for (const wchar_t* mode : {L"off_before_init", L"off_after_init"}) {
    SCOPED_TRACE(fs::path(mode));
    TempDir dir;
    qktest::ScenarioResult result =
        qktest::RunScenario("faults_after_init", dir.path(), qktest::WithArgs({mode}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(qktest::ParseReport(result.output)["results"], "0");
    EXPECT_EQ(Names(dir / "Log"), std::set<std::wstring>{L"Log.txt"});
    EXPECT_EQ(Names(dir.path()), (std::set<std::wstring>{L"Log", L"QK_Log.dll"}));
  }
}

// In this program no QKLogInit has run and the debug-help library is not
// loaded: the dump file is created but stays empty.
TEST(FaultFiles, SetterRefusesPathsThatDoNotFitAndKeepsTheLastChoice) {
  TempDir dir;
  fs::path dump = dir / "d.dmp";
  fs::path report = dir / "r.txt";
  ASSERT_EQ(SetFaultFilePaths(U(dump.wstring()), U(report.wstring())), 1);
  EXPECT_EQ(std::wstring(FaultDumpPath()), dump.wstring());
  EXPECT_EQ(std::wstring(FaultReportPath()), report.wstring());

  std::wstring longest(kFaultPathUnits - 1, L'x');
  std::wstring tooLong(kFaultPathUnits, L'x');
  EXPECT_EQ(SetFaultFilePaths(U(tooLong), U(L"")), 0);
  EXPECT_EQ(SetFaultFilePaths(U(L""), U(tooLong)), 0);
  EXPECT_EQ(std::wstring(FaultDumpPath()), dump.wstring());
  EXPECT_EQ(std::wstring(FaultReportPath()), report.wstring());

  qktest::CapturedFault fault(EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(SEHExceptionFilter(&fault.pointers), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_TRUE(fs::exists(dump));
  EXPECT_EQ(ReadText(report), kAccessViolation);

  EXPECT_EQ(SetFaultFilePaths(U(longest), nullptr), 1);
  EXPECT_EQ(std::wstring(FaultDumpPath()), longest);
  EXPECT_EQ(std::wstring(FaultReportPath()), L"");
  EXPECT_EQ(SetFaultFilePaths(nullptr, nullptr), 1);
  EXPECT_EQ(std::wstring(FaultDumpPath()), L"");
  fs::remove(dump);
  EXPECT_EQ(SEHExceptionFilter(&fault.pointers), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_FALSE(fs::exists(dump));
  EXPECT_EQ(ReadText(report), kAccessViolation);
}

}  // namespace
