#include "crash/fault_recording.h"

#include <cwchar>

#include "base/debug_help.h"
#include "crash/dump_once.h"
#include "crash/fault_files.h"
#include "crash/fault_log_sink.h"
#include "crash/fault_paths.h"
#include "crash/fault_writer_thread.h"
#include "crash_client/bugsplat_proxy.h"
#include "format/exception_codes.h"

namespace {

// Per thread: what it last recorded, so that a second handler for the same
// fault stays quiet. The exception record's address for exceptions (the
// filter sees the record the vectored handler saw); for the C runtime's
// faults the code of what the runtime may raise next on that thread. TLS
// dies with its thread, so a new thread with a reused id starts clean.
DWORD g_recordedTls = TLS_OUT_OF_INDEXES;
constexpr uintptr_t kAbortFollows = 1;

// A C++ exception that reached the filter: MinGW's (its runtime then calls
// std::terminate, which aborts) and MSVC's (its own filter terminates).
bool IsCppException(uint32_t code) { return code == 0x20474343 || code == 0xE06D7363; }

// A record that another thread holds a little longer than this is skipped.
constexpr DWORD kLogWaitMs = 1000;
constexpr size_t kRecordUnits = 1536;

uint32_t CodeOf(const EXCEPTION_POINTERS* pointers) {
  return pointers != nullptr && pointers->ExceptionRecord != nullptr
             ? pointers->ExceptionRecord->ExceptionCode
             : 0;
}

uintptr_t MarkFor(const EXCEPTION_POINTERS* pointers, FaultKind kind) {
  if (IsCppException(CodeOf(pointers))) return kAbortFollows;
  switch (kind) {
    case FaultKind::kAbort:
    case FaultKind::kPureCall: return kAbortFollows;
    case FaultKind::kInvalidParameter: return kInvalidCrtParameterCode;
    case FaultKind::kException:
    case FaultKind::kStackOverflow: break;
  }
  return pointers != nullptr ? reinterpret_cast<uintptr_t>(pointers->ExceptionRecord) : 0;
}

// True when this thread already recorded this fault; otherwise marks it.
bool RecordedBefore(const EXCEPTION_POINTERS* pointers, FaultKind kind) {
  if (g_recordedTls == TLS_OUT_OF_INDEXES) return false;
  uintptr_t mark = reinterpret_cast<uintptr_t>(TlsGetValue(g_recordedTls));
  if (mark != 0) {
    bool same = kind == FaultKind::kAbort ? mark == kAbortFollows
                                          : pointers != nullptr &&
                                                (mark == MarkFor(pointers, kind) ||
                                                 mark == CodeOf(pointers));
    if (same) return true;
  }
  TlsSetValue(g_recordedTls, reinterpret_cast<void*>(MarkFor(pointers, kind)));
  return false;
}

void LogLastRecord(const FaultNote& note, bool wroteDump) {
  uint32_t code = CodeOf(note.pointers);
  const char* what = note.kind != FaultKind::kException ? FaultKindText(note.kind)
                     : IsCppException(code)              ? "C++ exception"
                                                         : ExceptionCodeName(code);
  if (what == nullptr) what = FaultKindText(note.kind);
  const wchar_t* dump = FaultDumpPath();
  wchar_t record[kRecordUnits];
  _snwprintf(record, kRecordUnits - 1, L"QK_Log::Fault %hs (0x%08lX) on thread %lu; %ls%ls", what,
             static_cast<unsigned long>(code), static_cast<unsigned long>(note.threadId),
             dump[0] == L'\0' ? L"no dump" : wroteDump ? L"dump: " : L"dump of an earlier fault: ",
             dump);
  record[kRecordUnits - 1] = L'\0';
  WriteFaultRecord(record, note.threadId, kLogWaitMs);
}

// The dump thread's work for one fault.
void WriteFaultFiles(const FaultNote& note) {
  const wchar_t* dumpPath = FaultDumpPath();
  const wchar_t* reportPath = FaultReportPath();
  bool wroteDump = dumpPath[0] != L'\0' && ClaimFaultDump();
  if (wroteDump) {
    WriteFaultDump(dumpPath, note.pointers, note.threadId, DebugHelpModule());
    FinishFaultDump();
  }
  if (reportPath[0] != L'\0') AppendFaultReport(reportPath, CodeOf(note.pointers));
  LogLastRecord(note, wroteDump);
  // The client catches exceptions itself; these it never sees.
  if (note.kind != FaultKind::kException && TheBugSplatProxy().Armed())
    TheBugSplatProxy().CreateReport();
}

// Today's way, on the faulting thread. A later fault's line comes before its
// wait, so that it is in the report even when the first thread ends the
// process as soon as its dump is complete.
void WriteFaultFilesInPlace(EXCEPTION_POINTERS* pointers, DWORD threadId) {
  const wchar_t* dumpPath = FaultDumpPath();
  const wchar_t* reportPath = FaultReportPath();
  bool wroteDump = dumpPath[0] != L'\0' && ClaimFaultDump();
  if (wroteDump) {
    WriteFaultDump(dumpPath, pointers, threadId, DebugHelpModule());
    FinishFaultDump();
  }
  if (reportPath[0] != L'\0') AppendFaultReport(reportPath, CodeOf(pointers));
  if (!wroteDump) WaitForFaultDump(kFaultDumpWaitMs);
}

}  // namespace

void RecordFault(EXCEPTION_POINTERS* pointers, FaultKind kind) {
  if (RecordedBefore(pointers, kind)) return;
  DWORD threadId = GetCurrentThreadId();
  if (!OnFaultWriterThread()) {
    switch (HandFaultToWriter(FaultNote{threadId, pointers, kind}, kFaultDumpWaitMs)) {
      case Handoff::kWritten:
      case Handoff::kTimedOut: return;
      case Handoff::kRefused: break;
    }
  }
  // A spent stack cannot write files: it only waits for a dump in progress.
  if (kind == FaultKind::kStackOverflow) {
    WaitForFaultDump(kFaultDumpWaitMs);
    return;
  }
  WriteFaultFilesInPlace(pointers, threadId);
}

bool StartFaultRecording() {
  if (g_recordedTls == TLS_OUT_OF_INDEXES) {
    g_recordedTls = TlsAlloc();
    if (g_recordedTls == TLS_OUT_OF_INDEXES) return false;
  }
  if (StartFaultWriter(WriteFaultFiles)) return true;
  TlsFree(g_recordedTls);
  g_recordedTls = TLS_OUT_OF_INDEXES;
  return false;
}

void StopFaultRecording() {
  StopFaultWriter();
  if (g_recordedTls != TLS_OUT_OF_INDEXES) TlsFree(g_recordedTls);
  g_recordedTls = TLS_OUT_OF_INDEXES;
}
