// A host that faults on purpose, for the dump reader's tests: it starts the
// process log, sets SEHExceptionFilter as the unhandled-exception filter,
// logs from two threads and then faults on the second one inside
// Outer -> Middle -> Inner, in the way its argument names:
//   null_write | unmapped_read | divide_by_zero | illegal_instruction |
//   in_library (QKLogEx given "%s" and a pointer to an unmapped page: the
//   fault is inside the C runtime, called from QK_Log.dll)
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
#include <cstring>
#include <string>

#include "qk_crash.h"
#include "qk_log.h"

namespace {

const QKWChar* Text(const wchar_t* text) { return reinterpret_cast<const QKWChar*>(text); }

enum class Kind { kNullWrite, kUnmappedRead, kDivideByZero, kIllegalInstruction, kInLibrary };

Kind g_kind;
int* volatile g_null = nullptr;
volatile int* volatile g_unmapped = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;
HANDLE g_workerLogged, g_mainLogged;

// The records each thread writes: more than the 20 a dump report shows.
constexpr int kWorkerRecordsBefore = 10;
constexpr int kMainRecords = 5;
constexpr int kWorkerRecordsAfter = 15;

}  // namespace

extern "C" __declspec(dllexport) __attribute__((noinline)) int Inner(int value) {
  switch (g_kind) {
    case Kind::kNullWrite: *g_null = value; break;
    case Kind::kUnmappedRead: value += *g_unmapped; break;
    case Kind::kDivideByZero: value /= g_zero; break;
    case Kind::kIllegalInstruction: asm volatile("ud2"); break;
    case Kind::kInLibrary: QKLogEx(Text(L"%s"), const_cast<const int*>(g_unmapped)); break;
  }
  return value + 1;
}

extern "C" __declspec(dllexport) __attribute__((noinline)) int Middle(int value) {
#ifndef FAULT_HOST_SECOND_BUILD
  int result = Inner(value * 3);  // the first build's call
#else
  g_sink = value;
  int result = Inner(value * 3 + 1);  // the second build's call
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
  g_sink = Outer(11);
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

bool ParseKind(const char* text, Kind* kind) {
  struct Named { const char* name; Kind kind; };
  const Named kKinds[] = {{"null_write", Kind::kNullWrite},
                          {"unmapped_read", Kind::kUnmappedRead},
                          {"divide_by_zero", Kind::kDivideByZero},
                          {"illegal_instruction", Kind::kIllegalInstruction},
                          {"in_library", Kind::kInLibrary}};
  for (const Named& named : kKinds) {
    if (std::strcmp(text, named.name) == 0) {
      *kind = named.kind;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "sibling") == 0) return Sibling();
  const bool report = argc == 2 && std::strcmp(argv[1], "report") == 0;
  if (report) g_kind = Kind::kNullWrite;
  if (argc != 2 || (!report && !ParseKind(argv[1], &g_kind))) {
    std::fprintf(stderr,
                 "usage: fault_host null_write|unmapped_read|divide_by_zero|illegal_instruction|in_library|report\n");
    return 2;
  }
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
  SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(&SEHExceptionFilter));
  g_workerLogged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_mainLogged = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD workerId = 0;
  HANDLE worker = CreateThread(nullptr, 0, Worker, nullptr, CREATE_SUSPENDED, &workerId);
  std::printf("main_thread=%lu\nworker_thread=%lu\nfault_address=0x%llx\n", GetCurrentThreadId(),
              workerId, static_cast<unsigned long long>(faultAddress));
  std::fflush(stdout);
  ResumeThread(worker);
  WaitForSingleObject(g_workerLogged, INFINITE);
  for (int i = 1; i <= kMainRecords; ++i) QKLogEx(Text(L"main record %d"), i);
  SetEvent(g_mainLogged);
  WaitForSingleObject(worker, INFINITE);
  std::printf("no fault\n");
  return 1;
}
