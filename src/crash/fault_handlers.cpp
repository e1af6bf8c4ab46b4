// QKInstallFaultHandlers: every handler the library has, put in place only
// when the host asks, and taken out again.
#include <windows.h>

#include <mutex>

#include "crash/crt_fault_handlers.h"
#include "crash/fault_kind.h"
#include "crash/fault_recording.h"
#include "qk_crash.h"

namespace {

std::mutex g_installLock;
unsigned int g_installed = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
void* g_vectoredHandler = nullptr;

LONG WINAPI ChainedFilter(EXCEPTION_POINTERS* pointers) {
  LONG result = SEHExceptionFilter(pointers);
  LPTOP_LEVEL_EXCEPTION_FILTER previous = g_previousFilter;
  return previous != nullptr ? previous(pointers) : result;
}

// First of all handlers: after a stack overflow the unhandled-exception
// filter may never run (Wine ends the thread while it dispatches).
LONG WINAPI OnVectoredException(EXCEPTION_POINTERS* pointers) {
  if (pointers != nullptr && pointers->ExceptionRecord != nullptr &&
      pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
    RecordFault(pointers, FaultKind::kStackOverflow);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

extern "C" QK_API unsigned int QKInstallFaultHandlers(void) {
  std::lock_guard<std::mutex> hold(g_installLock);
  if (!(g_installed & QK_FAULT_DUMP_THREAD) && StartFaultRecording())
    g_installed |= QK_FAULT_DUMP_THREAD;
  if (!(g_installed & QK_FAULT_UNHANDLED_FILTER)) {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(ChainedFilter);
    // A host that set our filter itself would see its box twice.
    auto own = reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(&SEHExceptionFilter);
    g_previousFilter = previous == own ? nullptr : previous;
    g_installed |= QK_FAULT_UNHANDLED_FILTER;
  }
  // Without the dump thread a spent stack could write nothing.
  if (!(g_installed & QK_FAULT_STACK_OVERFLOW) && (g_installed & QK_FAULT_DUMP_THREAD)) {
    g_vectoredHandler = AddVectoredExceptionHandler(1, OnVectoredException);
    if (g_vectoredHandler != nullptr) g_installed |= QK_FAULT_STACK_OVERFLOW;
  }
  g_installed |= InstallCrtFaultHandlers();
  return g_installed;
}

extern "C" QK_API unsigned int QKUninstallFaultHandlers(void) {
  std::lock_guard<std::mutex> hold(g_installLock);
  unsigned int removed = UninstallCrtFaultHandlers();
  if (g_installed & QK_FAULT_STACK_OVERFLOW) {
    RemoveVectoredExceptionHandler(g_vectoredHandler);
    g_vectoredHandler = nullptr;
    removed |= QK_FAULT_STACK_OVERFLOW;
  }
  if (g_installed & QK_FAULT_UNHANDLED_FILTER) {
    SetUnhandledExceptionFilter(g_previousFilter);
    g_previousFilter = nullptr;
    removed |= QK_FAULT_UNHANDLED_FILTER;
  }
  if (g_installed & QK_FAULT_DUMP_THREAD) {
    StopFaultRecording();
    removed |= QK_FAULT_DUMP_THREAD;
  }
  g_installed = 0;
  return removed;
}
