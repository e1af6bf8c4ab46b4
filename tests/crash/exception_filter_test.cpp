// Also covers fault_files.cpp, exception_codes.cpp.
// The exported exception filter and the fault files it can write.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_fault.h"
#include "crash/fault_files.h"
#include "fault_box_watcher.h"
#include "qk_crash.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

extern "C" long CallFilterFromC(void);

namespace {

namespace fs = std::filesystem;
using qktest::TempDir;

// The filter's type is the one SetUnhandledExceptionFilter takes.
[[maybe_unused]] const LPTOP_LEVEL_EXCEPTION_FILTER kInstallable = &SEHExceptionFilter;

const std::wstring kEmptyPathsMessage =
    L"Application Fault! \r\nPlease send the following two files to our support center:\r\n\r\n";

// Headless the box returns at once; with a display the watcher presses OK.
TEST(ExceptionFilter, ContinuesTheSearchForAnyCode) {
  TempDir dir;
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  for (DWORD code : {0xC0000005u, 0x80000003u, 0xC00000FDu, 0xE06D7363u, 0x12345678u, 0u}) {
    SCOPED_TRACE(code);
    qktest::FaultBoxWatcher watcher(60000);
    qktest::CapturedFault fault(code);
    EXPECT_EQ(SEHExceptionFilter(&fault.pointers), EXCEPTION_CONTINUE_SEARCH);
  }
  EXPECT_EQ(SEHExceptionFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(CallFilterFromC(), EXCEPTION_CONTINUE_SEARCH);
  fs::current_path(previous);
  EXPECT_TRUE(fs::is_empty(dir.path()));  // no file written where it ran
}

// A host that installs the filter and faults: the filter hands the fault on,
// and the system ends the process with the fault's code.
QK_SCENARIO(faulting_host) {
  // As hosts do in production: no debugger or error box after the filter, so
  // the process ends with the fault's code at once.
  SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
  SetUnhandledExceptionFilter(ctx.Proc<LPTOP_LEVEL_EXCEPTION_FILTER>("SEHExceptionFilter"));
  if (!ctx.args.empty() && ctx.args[0] == L"access") {
    // An address no process maps, hidden from the compiler, which may turn a
    // write it can see through null into a trap of another kind.
    volatile uintptr_t unmapped = 0x10;
    *reinterpret_cast<volatile int*>(unmapped) = 1;
  } else {
    RaiseException(0xE0424242, 0, 0, nullptr);
  }
  return 0;
}

struct Fault {
  const char* name;
  const wchar_t* kind;
  DWORD exitCode;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class FaultingHost : public testing::TestWithParam<Fault> {};

TEST_P(FaultingHost, EndsWithTheFaultsCode) {
  TempDir dir;
  qktest::RunOptions options;
  options.args = {GetParam().kind};
  qktest::ScenarioResult result = qktest::RunScenario("faulting_host", dir.path(), options);
  EXPECT_EQ(static_cast<DWORD>(result.exitCode), GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultingHost,
                         testing::Values(Fault{"AccessViolation", L"access", 0xC0000005},
                                         Fault{"RaisedCode", L"raise", 0xE0424242}),
                         [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

TEST(FaultMessage, NamesTheTwoPathsAndIsCutToItsBuffer) {
  wchar_t message[1024 + 8];
  FormatFaultMessage(message, 1024, L"", L"");
  EXPECT_EQ(std::wstring(message), kEmptyPathsMessage);

  FormatFaultMessage(message, 1024, L"C:\\r.txt", L"C:\\d.dmp");
  EXPECT_EQ(std::wstring(message), kEmptyPathsMessage.substr(0, kEmptyPathsMessage.size() - 2) +
                                       L"C:\\r.txt\r\nC:\\d.dmp");

  std::fill(std::begin(message), std::end(message), L'#');
  std::wstring report(1000, L'r'), dump(1000, L'd');
  FormatFaultMessage(message, 1024, report.c_str(), dump.c_str());
  std::wstring whole = kEmptyPathsMessage.substr(0, kEmptyPathsMessage.size() - 2) + report +
                       L"\r\n" + dump;
  EXPECT_EQ(std::wstring(message), whole.substr(0, 1023));
  for (size_t i = 1024; i < std::size(message); ++i) EXPECT_EQ(message[i], L'#') << i;
}

TEST(FaultReport, AppendsOneDescriptionLinePerFault) {
  TempDir dir;
  fs::path report = dir / "fault.txt";
  qktest::WriteText(report, "earlier\r\n");
  for (DWORD code : {0xC00000FDu, 0x80000003u, 0xE06D7363u, 0xC0000005u, 0x12345678u})
    AppendFaultReport(report.c_str(), code);
  std::string expected =
      "earlier\r\n"
      "The thread used up its stack.\r\n"
      "A breakpoint was encountered. \r\n"
      "C++ Exception !\r\n"
      "The thread tried to read from or write to a virtual address for which it does not have "
      "the appropriate access. \r\n"
      "Unknow code .\r\n";
  std::vector<unsigned char> bytes = qktest::ReadBytes(report);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  fs::path fresh = dir / "fresh.txt";
  AppendFaultReport(fresh.c_str(), 0xC0000094);
  bytes = qktest::ReadBytes(fresh);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "The thread tried to divide an integer value by an integer divisor of zero. \r\n");
}

// The dump replaces any earlier file; without the debug-help library the
// file is left empty.
TEST(FaultDump, WritesAMinidumpWhenDebugHelpIsLoaded) {
  TempDir dir;
  fs::path dump = dir / "fault.dmp";
  qktest::CapturedFault fault(EXCEPTION_ACCESS_VIOLATION);

  qktest::WriteText(dump, "an older dump");
  WriteFaultDump(dump.c_str(), &fault.pointers, GetCurrentThreadId(), nullptr);
  EXPECT_TRUE(fs::exists(dump));
  EXPECT_EQ(fs::file_size(dump), 0u);

  HMODULE debugHelp = LoadLibraryW(L"DBGHelp.dll");
  ASSERT_NE(debugHelp, nullptr);
  WriteFaultDump(dump.c_str(), &fault.pointers, GetCurrentThreadId(), debugHelp);
  FreeLibrary(debugHelp);
  std::vector<unsigned char> bytes = qktest::ReadBytes(dump);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "MDMP");
}

}  // namespace
