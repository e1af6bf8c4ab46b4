// The exported exception filter: a fault box, then the search goes on.
#include <windows.h>

#include "crash/fault_files.h"
#include "crash/fault_paths.h"
#include "crash/fault_recording.h"
#include "qk_crash.h"

namespace {

// The box text is cut to this, NUL included.
constexpr size_t kMessageUnits = 1024;
constexpr wchar_t kCaption[] = L"Application Fault";
constexpr UINT kBoxStyle = MB_OK | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND;
static_assert(kBoxStyle == 0x00011010, "the fault box's style");

}  // namespace

// Records the fault before the box, which holds this thread until it is dismissed, so the dump and
// report line already exist. Continuing the search leaves the end to any earlier filter or the
// system.
extern "C" QK_API LONG SEHExceptionFilter(EXCEPTION_POINTERS* pointers) {
  RecordFault(pointers, FaultKind::kException);

  wchar_t message[kMessageUnits];
  FormatFaultMessage(message, kMessageUnits, FaultReportPath(), FaultDumpPath());
  MessageBoxW(nullptr, message, kCaption, kBoxStyle);
  return EXCEPTION_CONTINUE_SEARCH;
}
