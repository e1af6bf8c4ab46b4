// A host that faults on purpose, for the dump reader's tests: it starts the
// process log, sets SEHExceptionFilter as the unhandled-exception filter,
// logs from two threads and then faults on the second one inside
// Outer -> Middle -> Inner, in the way its argument names:
//   null_write | unmapped_read | divide_by_zero | illegal_instruction |
//   in_library (QKLogEx given "%s" and a pointer to an unmapped page: the
//   fault is inside the C runtime, called from QK_Log.dll)
// With "installed" after the kind it calls QKInstallFaultHandlers first.
// The kinds only those handlers catch install them always:
//   stack_overflow (Outer -> Middle -> Recurse without end), uncaught_exception
//   (Inner throws std::runtime_error), abort, pure_virtual (Inner constructs
//   a class whose constructor calls its pure virtual function; linked with
//   -Wl,-u,__cxa_pure_virtual), invalid_parameter (Inner calls ucrtbase's
//   _close(7777)), two_threads (two workers fault in Inner at once; also
//   without the handlers), busy_log (three more threads log without pause
//   while the worker faults).
// "report" faults as null_write does, in a log folder that shows what a
// report of it must: the banner (systemInfo on), a record over several
// lines, non-BMP text, text that is markup, a memory status line, a second
// process started while this one holds the log (it writes the pid sibling
// Log.<pid>.txt; the host runs itself as "sibling" for it), and a rotation.
// Built with -g; the three functions are exported so that export names can
// name them too. A second build (FAULT_HOST_SECOND_BUILD, for the symbol
// store's tests) calls Inner from another line of Middle. It prints what a test needs to check the dump against:
// "worker_thread=<id>", "main_thread=<id>", "fault_address=<hex>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "qk_crash.h"
#include "qk_log.h"

namespace {

const QKWChar* Text(const wchar_t* text) { return reinterpret_cast<const QKWChar*>(text); }

enum class Kind {
  kNullWrite,
  kUnmappedRead,
  kDivideByZero,
  kIllegalInstruction,
  kInLibrary,
  kStackOverflow,
  kUncaughtException,
  kAbort,
  kPureVirtual,
  kInvalidParameter,
};

volatile int g_sinkOfBase = 0;
using CloseProc = int(__cdecl*)(int);
CloseProc g_ucrtClose = nullptr;

struct Base {
  Base();
  virtual ~Base() = default;
  virtual int Pure() = 0;
};
struct Derived : Base {
  int Pure() override { return 1; }
};
// Through a function of its own, so the compiler cannot see which object it
// calls: in Base's constructor the object is still a Base.
__attribute__((noinline)) int CallPure(Base* object) { return object->Pure(); }
Base::Base() { g_sinkOfBase = CallPure(this); }

Kind g_kind;
int* volatile g_null = nullptr;
volatile int* volatile g_unmapped = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;
HANDLE g_workerLogged, g_mainLogged;
HANDLE g_twin = nullptr, g_together = nullptr;

// The records each thread writes: more than the 20 a dump report shows.
constexpr int kWorkerRecordsBefore = 10;
constexpr int kMainRecords = 5;
constexpr int kWorkerRecordsAfter = 15;
constexpr int kBusyLoggers = 3;
constexpr int kBusyRecords = 10000;

}  // namespace

extern "C" __declspec(dllexport) __attribute__((noinline)) int Inner(int value) {
  switch (g_kind) {
    case Kind::kNullWrite: *g_null = value; break;
    case Kind::kUnmappedRead: value += *g_unmapped; break;
    case Kind::kDivideByZero: value /= g_zero; break;
    case Kind::kIllegalInstruction: asm volatile("ud2"); break;
    case Kind::kInLibrary: QKLogEx(Text(L"%s"), const_cast<const int*>(g_unmapped)); break;
    case Kind::kUncaughtException: throw std::runtime_error("thrown by Inner");
    case Kind::kAbort: std::abort();
    case Kind::kPureVirtual: {
      Derived derived;
      value += derived.Pure();
      break;
    }
    case Kind::kInvalidParameter: value += g_ucrtClose(7777); break;
    case Kind::kStackOverflow: break;
  }
  return value + 1;
}

// Recursion without end: each frame keeps a page of its own on the stack.
extern "C" __declspec(dllexport) __attribute__((noinline)) int Recurse(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (g_kind != Kind::kStackOverflow) return page[0];  // never: it only hides the end from the compiler
  return Recurse(depth + 1) + page[0];
}

extern "C" __declspec(dllexport) __attribute__((noinline)) int Middle(int value) {
#ifndef FAULT_HOST_SECOND_BUILD
  int result = g_kind == Kind::kStackOverflow ? Recurse(value) : Inner(value * 3);  // the first build's call
#else
  g_sink = value;
  int result = g_kind == Kind::kStackOverflow ? Recurse(value) : Inner(value * 3 + 1);  // the second build's call
#endif
  g_sink = result;  // keeps the call from being a tail call
  return result + 2;
}

extern "C" __declspec(dllexport) __attribute__((noinline)) int Outer(int value) {
  int result = Middle(value + 5);
  g_sink = result;
  return result + 7;
}

namespace {

DWORD WINAPI Worker(void*) {
  for (int i = 1; i <= kWorkerRecordsBefore; ++i) QKLogEx(Text(L"worker record %d"), i);
  SetEvent(g_workerLogged);
  WaitForSingleObject(g_mainLogged, INFINITE);
  for (int i = kWorkerRecordsBefore + 1; i <= kWorkerRecordsBefore + kWorkerRecordsAfter; ++i)
    QKLogEx(Text(L"worker record %d"), i);
  std::fflush(stdout);
  if (g_twin != nullptr) SetEvent(g_together);
  g_sink = Outer(11);
  return 0;
}

// The second of two threads that fault at once.
DWORD WINAPI Twin(void*) {
  WaitForSingleObject(g_together, INFINITE);
  g_sink = Outer(17);
  return 0;
}

// Logs without pause (up to a bound, so the log stays short of a rotation).
DWORD WINAPI BusyLogger(void*) {
  for (int i = 1; i <= kBusyRecords; ++i) QKLogEx(Text(L"busy record %d"), i);
  return 0;
}

// What a second process on the log writes: a few records, one over lines.
int Sibling() {
  QKLogInit(nullptr, 1, 0, 1);
  QKLog(Text(L"sibling started"));
  QKLog(Text(L"sibling record over lines\r\n  second line\r\n  third line"));
  for (int i = 1; i <= 3; ++i) QKLogEx(Text(L"sibling record %d"), i);
  QKLogUninit();
  return 0;
}

// Records for a report's test, a second process on the log, and enough
// records to rotate the log once.
bool WriteReportRecords() {
  QKLog(Text(L"a record over lines\r\nsecond line\r\nthird line"));
  QKLog(Text(L"non-BMP text \U0001F600 and \u00E9"));
  QKLog(Text(L"<script>alert(1)</script> & \"quotes\" 'apostrophes'"));
  QKLog(nullptr);  // the memory status line
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  std::wstring command = L"\"" + std::wstring(self) + L"\" sibling";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Records of about 4 KB until the log passes its 5 MiB rotation limit.
  std::wstring filler(1900, L'.');
  for (int i = 1; i <= 1500; ++i) QKLog(Text((L"filler " + std::to_wstring(i) + L" " + filler).c_str()));
  QKLog(nullptr);
  return true;
}

struct Scenario {
  Kind kind = Kind::kNullWrite;
  bool install = false;
  bool twoThreads = false;
  bool busyLog = false;
};

bool ParseScenario(int argc, char** argv, Scenario* scenario) {
  struct Named { const char* name; Kind kind; bool install, twoThreads, busyLog; };
  const Named kKinds[] = {{"null_write", Kind::kNullWrite, false, false, false},
                          {"unmapped_read", Kind::kUnmappedRead, false, false, false},
                          {"divide_by_zero", Kind::kDivideByZero, false, false, false},
                          {"illegal_instruction", Kind::kIllegalInstruction, false, false, false},
                          {"in_library", Kind::kInLibrary, false, false, false},
                          {"report", Kind::kNullWrite, false, false, false},
                          {"stack_overflow", Kind::kStackOverflow, true, false, false},
                          {"uncaught_exception", Kind::kUncaughtException, true, false, false},
                          {"abort", Kind::kAbort, true, false, false},
                          {"pure_virtual", Kind::kPureVirtual, true, false, false},
                          {"invalid_parameter", Kind::kInvalidParameter, true, false, false},
                          {"two_threads", Kind::kNullWrite, false, true, false},
                          {"busy_log", Kind::kNullWrite, true, false, true}};
  if (argc < 2 || argc > 3) return false;
  if (argc == 3 && std::strcmp(argv[2], "installed") != 0) return false;
  for (const Named& named : kKinds) {
    if (std::strcmp(argv[1], named.name) == 0) {
      *scenario = Scenario{named.kind, named.install || argc == 3, named.twoThreads, named.busyLog};
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "sibling") == 0) return Sibling();
  const bool report = argc == 2 && std::strcmp(argv[1], "report") == 0;
  Scenario scenario;
  if (!ParseScenario(argc, argv, &scenario)) {
    std::fprintf(stderr,
                 "usage: fault_host null_write|unmapped_read|divide_by_zero|illegal_instruction|in_library|report|"
                 "stack_overflow|uncaught_exception|abort|pure_virtual|invalid_parameter|two_threads|"
                 "busy_log [installed]\n");
    return 2;
  }
  g_kind = scenario.kind;
  // A page that was mapped and is no longer: reading it must fault.
  void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  VirtualFree(page, 0, MEM_RELEASE);
  g_unmapped = static_cast<volatile int*>(page);
  uintptr_t faultAddress = g_kind == Kind::kUnmappedRead || g_kind == Kind::kInLibrary
                               ? reinterpret_cast<uintptr_t>(page)
                               : 0;
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  QKLogInit(nullptr, report ? 1 : 0, 0, 1);
  if (report && !WriteReportRecords()) {
    std::fprintf(stderr, "the second process could not be started\n");
    return 3;
  }
  if (g_kind == Kind::kInvalidParameter) {
    // Loaded before the handlers are installed, as a host's runtime is.
    g_ucrtClose = reinterpret_cast<CloseProc>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"ucrtbase.dll"), "_close")));
    if (g_ucrtClose == nullptr) {
      std::fprintf(stderr, "ucrtbase.dll's _close is missing\n");
      return 3;
    }
  }
  if (scenario.install) {
    std::printf("installed=0x%x\n", QKInstallFaultHandlers());
  } else {
    SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(&SEHExceptionFilter));
  }
  g_workerLogged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_mainLogged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD workerId = 0, twinId = 0;
  HANDLE worker = CreateThread(nullptr, 0, Worker, nullptr, CREATE_SUSPENDED, &workerId);
  if (scenario.twoThreads) {
    g_together = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_twin = CreateThread(nullptr, 0, Twin, nullptr, 0, &twinId);
  }
  std::printf("main_thread=%lu\nworker_thread=%lu\nfault_address=0x%llx\n", GetCurrentThreadId(),
              workerId, static_cast<unsigned long long>(faultAddress));
  if (scenario.twoThreads) std::printf("twin_thread=%lu\n", twinId);
  std::fflush(stdout);
  ResumeThread(worker);
  WaitForSingleObject(g_workerLogged, INFINITE);
  for (int i = 1; i <= kMainRecords; ++i) QKLogEx(Text(L"main record %d"), i);
  if (scenario.busyLog) {
    for (int i = 0; i < kBusyLoggers; ++i) CloseHandle(CreateThread(nullptr, 0, BusyLogger, nullptr, 0, nullptr));
  }
  SetEvent(g_mainLogged);
  WaitForSingleObject(worker, INFINITE);
  // Only after a stack overflow, which under Wine ends the thread alone.
  std::printf("no fault\n");
  return 1;
}
