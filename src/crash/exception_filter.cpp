// The exported exception filter: a fault box, then the search goes on.
#include <windows.h>

#include "crash/fault_files.h"
#include "log/process_state.h"
#include "qk_crash.h"

namespace {

constexpr size_t kFaultPathUnits = 1024;
constexpr size_t kMessageUnits = 1024;
constexpr wchar_t kCaption[] = L"Application Fault";
constexpr UINT kBoxStyle = MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND;
static_assert(kBoxStyle == 0x00011010, "the fault box's style");

// Where the filter leaves a fault report and a dump. Nothing assigns them, so
// the box names two empty paths and no file is written.
wchar_t g_faultReportPath[kFaultPathUnits];
wchar_t g_dumpPath[kFaultPathUnits];

}  // namespace

extern "C" QK_API LONG SEHExceptionFilter(EXCEPTION_POINTERS* pointers) {
  DWORD threadId = GetCurrentThreadId();
  if (g_dumpPath[0] != L'\0') WriteFaultDump(g_dumpPath, pointers, threadId, DebugHelpModule());
  if (g_faultReportPath[0] != L'\0') {
    DWORD code = pointers != nullptr && pointers->ExceptionRecord != nullptr
                     ? pointers->ExceptionRecord->ExceptionCode
                     : 0;
    AppendFaultReport(g_faultReportPath, code);
  }

  wchar_t message[kMessageUnits];
  FormatFaultMessage(message, kMessageUnits, g_faultReportPath, g_dumpPath);
  MessageBoxW(nullptr, message, kCaption, kBoxStyle);
  return EXCEPTION_CONTINUE_SEARCH;
}
