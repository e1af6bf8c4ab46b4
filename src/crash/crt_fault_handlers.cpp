#include "crash/crt_fault_handlers.h"

#include <windows.h>

#include <cstdint>

#include "base/proc_address.h"
#include "crash/fault_kind.h"
#include "crash/fault_recording.h"
#include "qk_crash.h"

namespace {

using SignalHandler = void(__cdecl*)(int);
using SignalProc = SignalHandler(__cdecl*)(int, SignalHandler);
using PurecallHandler = void(__cdecl*)();
using SetPurecallProc = PurecallHandler(__cdecl*)(PurecallHandler);
using InvalidParameterHandler = void(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*,
                                               unsigned int, uintptr_t);
using SetInvalidParameterProc = InvalidParameterHandler(__cdecl*)(InvalidParameterHandler);

constexpr int kSigAbrt = 22;
// SIG_DFL, SIG_IGN and SIG_ERR are no handlers to call.
bool IsFunction(SignalHandler handler) {
  auto value = reinterpret_cast<intptr_t>(handler);
  return value != 0 && value != 1 && value != -1;
}

struct Runtime {
  const wchar_t* name;
  unsigned int shift;  // of its QK_FAULT_* bits
  HMODULE module;      // pinned while a handler of ours is in it
  unsigned int installed;
  SignalHandler previousAbort;
  PurecallHandler previousPurecall;
  InvalidParameterHandler previousInvalidParameter;
};

Runtime g_runtimes[] = {
    {L"msvcrt.dll", 0, nullptr, 0, nullptr, nullptr, nullptr},
    {L"ucrtbase.dll", 8, nullptr, 0, nullptr, nullptr, nullptr},
};

// The context is captured here, so the dump's walk starts in the handler
// and runs on through the runtime into the code that called it.
__attribute__((noinline)) void RecordRuntimeFault(FaultKind kind, uint32_t code) {
  CONTEXT context;
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record = {};
  record.ExceptionCode = code;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  EXCEPTION_POINTERS pointers = {&record, &context};
  RecordFault(&pointers, kind);
}

template <int R>
void __cdecl OnAbort(int signal) {
  RecordRuntimeFault(FaultKind::kAbort, kFatalAppExitCode);
  SignalHandler previous = g_runtimes[R].previousAbort;
  if (IsFunction(previous)) previous(signal);
  // Returning lets abort() end the process with its usual status.
}

template <int R>
void __cdecl OnPurecall() {
  RecordRuntimeFault(FaultKind::kPureCall, kFatalAppExitCode);
  if (PurecallHandler previous = g_runtimes[R].previousPurecall) previous();
  // Returning lets the runtime abort, as it does without a handler.
}

template <int R>
void __cdecl OnInvalidParameter(const wchar_t* expression, const wchar_t* function,
                                const wchar_t* file, unsigned int line, uintptr_t reserved) {
  RecordRuntimeFault(FaultKind::kInvalidParameter, kInvalidCrtParameterCode);
  if (InvalidParameterHandler previous = g_runtimes[R].previousInvalidParameter) {
    previous(expression, function, file, line, reserved);
    return;
  }
  // Without a handler the runtime ends the process: Wine raises this code,
  // Windows fail-fasts (its _invoke_watson, which Wine lacks). The raise
  // ends it on both, through the unhandled-exception filter.
  RaiseException(kInvalidCrtParameterCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

template <int R>
void Install(Runtime& runtime) {
  if (runtime.module == nullptr &&
      !GetModuleHandleExW(0, runtime.name, &runtime.module)) {
    runtime.module = nullptr;
    return;  // not loaded: nothing of it can end the process
  }
  auto signalProc = ProcAddress<SignalProc>(runtime.module, "signal");
  if (!(runtime.installed & QK_FAULT_ABORT) && signalProc != nullptr) {
    SignalHandler previous = signalProc(kSigAbrt, OnAbort<R>);
    if (reinterpret_cast<intptr_t>(previous) != -1) {
      runtime.previousAbort = previous;
      runtime.installed |= QK_FAULT_ABORT;
    }
  }
  auto setPurecall = ProcAddress<SetPurecallProc>(runtime.module, "_set_purecall_handler");
  if (!(runtime.installed & QK_FAULT_PURECALL) && setPurecall != nullptr) {
    runtime.previousPurecall = setPurecall(OnPurecall<R>);
    runtime.installed |= QK_FAULT_PURECALL;
  }
  auto setInvalidParameter =
      ProcAddress<SetInvalidParameterProc>(runtime.module, "_set_invalid_parameter_handler");
  if (!(runtime.installed & QK_FAULT_INVALID_PARAMETER) && setInvalidParameter != nullptr) {
    runtime.previousInvalidParameter = setInvalidParameter(OnInvalidParameter<R>);
    runtime.installed |= QK_FAULT_INVALID_PARAMETER;
  }
  if (runtime.installed == 0) {
    FreeLibrary(runtime.module);
    runtime.module = nullptr;
  }
}

unsigned int Uninstall(Runtime& runtime) {
  unsigned int removed = runtime.installed;
  if (removed == 0) return 0;
  if (removed & QK_FAULT_ABORT)
    ProcAddress<SignalProc>(runtime.module, "signal")(kSigAbrt, runtime.previousAbort);
  if (removed & QK_FAULT_PURECALL)
    ProcAddress<SetPurecallProc>(runtime.module, "_set_purecall_handler")(runtime.previousPurecall);
  if (removed & QK_FAULT_INVALID_PARAMETER)
    ProcAddress<SetInvalidParameterProc>(runtime.module, "_set_invalid_parameter_handler")(
        runtime.previousInvalidParameter);
  FreeLibrary(runtime.module);
  runtime = Runtime{runtime.name, runtime.shift, nullptr, 0, nullptr, nullptr, nullptr};
  return removed << runtime.shift;
}

}  // namespace

unsigned int InstallCrtFaultHandlers() {
  Install<0>(g_runtimes[0]);
  Install<1>(g_runtimes[1]);
  return (g_runtimes[0].installed << g_runtimes[0].shift) |
         (g_runtimes[1].installed << g_runtimes[1].shift);
}

unsigned int UninstallCrtFaultHandlers() {
  return Uninstall(g_runtimes[0]) | Uninstall(g_runtimes[1]);
}
