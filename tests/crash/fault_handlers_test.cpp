// QKInstallFaultHandlers in a process of its own each time: what it puts in
// place and takes out again, the host's handlers it chains to, and the
// thread it starts (none without it). The faults themselves, with their
// dumps, are in fault_kinds_test.cpp.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "qk_crash.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using qktest::TempDir;

using SignalHandler = void(__cdecl*)(int);
using SignalProc = SignalHandler(__cdecl*)(int, SignalHandler);
using InvalidParameterHandler = void(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*,
                                               unsigned int, uintptr_t);
using SetInvalidParameterProc = InvalidParameterHandler(__cdecl*)(InvalidParameterHandler);
using CloseProc = int(__cdecl*)(int);
constexpr int kSigAbrt = 22;

template <class F>
F RuntimeProc(const wchar_t* runtime, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(runtime), name)));
}

int ThreadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  CloseHandle(snapshot);
  return count;
}

LONG WINAPI HostFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
void __cdecl HostAbort(int) {
  std::printf("host abort handler\n");
  std::fflush(stdout);
  std::_Exit(42);
}
volatile LONG g_hostInvalidParameter = 0;
void __cdecl HostInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t) {
  InterlockedIncrement(&g_hostInvalidParameter);
}

#define CHECK(condition, code)                       \
  do {                                               \
    if (!(condition)) {                              \
      std::printf("failed: %s\n", #condition);       \
      return code;                                   \
    }                                                \
  } while (0)

// The host's own handlers before and after, the bits, a second call, and
// the one thread that exists only while the handlers are installed.
QK_SCENARIO(install_twice_then_uninstall) {
  auto install = ctx.Proc<decltype(&QKInstallFaultHandlers)>("QKInstallFaultHandlers");
  auto uninstall = ctx.Proc<decltype(&QKUninstallFaultHandlers)>("QKUninstallFaultHandlers");
  auto msvcrtSignal = RuntimeProc<SignalProc>(L"msvcrt.dll", "signal");
  auto ucrtSetInvalid = RuntimeProc<SetInvalidParameterProc>(L"ucrtbase.dll", "_set_invalid_parameter_handler");
  CHECK(msvcrtSignal != nullptr && ucrtSetInvalid != nullptr, 2);
  SetUnhandledExceptionFilter(HostFilter);
  msvcrtSignal(kSigAbrt, HostAbort);
  ucrtSetInvalid(HostInvalidParameter);

  const int threadsBefore = ThreadsOfThisProcess();
  const unsigned int first = install();
  std::printf("installed=0x%x\n", first);
  const unsigned int expected = QK_FAULT_UNHANDLED_FILTER | QK_FAULT_STACK_OVERFLOW | QK_FAULT_DUMP_THREAD |
                                QK_FAULT_MSVCRT(QK_FAULT_ABORT) |
                                QK_FAULT_UCRT(QK_FAULT_ABORT | QK_FAULT_PURECALL | QK_FAULT_INVALID_PARAMETER);
  CHECK((first & expected) == expected, 3);
  CHECK(ThreadsOfThisProcess() == threadsBefore + 1, 4);
  CHECK(install() == first, 5);
  CHECK(ThreadsOfThisProcess() == threadsBefore + 1, 6);

  CHECK(uninstall() == first, 7);
  CHECK(uninstall() == 0, 8);
  CHECK(ThreadsOfThisProcess() == threadsBefore, 9);
  // Each slot holds the host's handler again.
  CHECK(SetUnhandledExceptionFilter(nullptr) == HostFilter, 10);
  CHECK(msvcrtSignal(kSigAbrt, nullptr) == HostAbort, 11);
  CHECK(ucrtSetInvalid(nullptr) == HostInvalidParameter, 12);
  return 0;
}

// A host that never installs: QKLogInit and the filter start no thread.
QK_SCENARIO(no_install_no_thread) {
  auto init = ctx.Proc<void (*)(const unsigned short*, int, int, unsigned int)>("QKLogInit");
  auto filter = ctx.Proc<decltype(&SEHExceptionFilter)>("SEHExceptionFilter");
  const int threadsBefore = ThreadsOfThisProcess();
  init(nullptr, 0, 0, 1);
  CHECK(filter(nullptr) == EXCEPTION_CONTINUE_SEARCH, 2);
  CHECK(ThreadsOfThisProcess() == threadsBefore, 3);
  return 0;
}

// abort() with a host SIGABRT handler: ours runs, then the host's.
QK_SCENARIO(abort_chains_to_host_handler) {
  auto install = ctx.Proc<decltype(&QKInstallFaultHandlers)>("QKInstallFaultHandlers");
  RuntimeProc<SignalProc>(L"msvcrt.dll", "signal")(kSigAbrt, HostAbort);
  install();
  std::abort();
}

// An invalid parameter with a host handler: ours runs, then the host's, and
// the call returns to its caller as it did before.
QK_SCENARIO(invalid_parameter_chains_to_host_handler) {
  auto install = ctx.Proc<decltype(&QKInstallFaultHandlers)>("QKInstallFaultHandlers");
  RuntimeProc<SetInvalidParameterProc>(L"ucrtbase.dll", "_set_invalid_parameter_handler")(HostInvalidParameter);
  install();
  CHECK(RuntimeProc<CloseProc>(L"ucrtbase.dll", "_close")(7777) == -1, 2);
  CHECK(g_hostInvalidParameter == 1, 3);
  return 0;
}

struct Case {
  const char* scenario;
  int exitCode;
  const char* output;  // a line the child printed, or null
};

TEST(FaultHandlers, InstallChainAndUninstall) {
  const Case kCases[] = {
      {"install_twice_then_uninstall", 0, "installed=0x"},
      {"no_install_no_thread", 0, nullptr},
      {"abort_chains_to_host_handler", 42, "host abort handler"},
      {"invalid_parameter_chains_to_host_handler", 0, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.scenario);
    TempDir dir;
    qktest::ScenarioResult result = qktest::RunScenario(c.scenario, dir.path());
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    if (c.output != nullptr) {
      EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
    }
  }
}

}  // namespace
