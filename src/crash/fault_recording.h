// What happens to every fault the library sees: the process's one dump, a
// line in the fault report and, with the handlers installed, one last record
// in the process log. SEHExceptionFilter and the installed handlers all come
// here, on the faulting thread.
//
// Without the handlers installed the faulting thread writes the files itself
// (the dump only if it is the first fault; a later one waits for that dump
// to be complete). With them, the dump thread writes them and the faulting
// thread waits, within a bound; a fault the same thread already recorded
// (a stack overflow the filter sees again, the abort() that follows a pure
// virtual call) is not recorded twice.
#pragma once

#include <windows.h>

#include "crash/fault_kind.h"

// How long a faulting thread waits for a dump. Windows takes about a
// second; Wine up to 35 s alone, and minutes on a machine that is busy.
constexpr DWORD kFaultDumpWaitMs = 300000;

// Called from a fault handler on the faulting thread; pointers may be null.
void RecordFault(EXCEPTION_POINTERS* pointers, FaultKind kind);

// Turns on the handlers' way: the dump thread and the per-thread memory of
// recorded faults. False when either cannot be had; then nothing changes.
bool StartFaultRecording();
// Back to the faulting thread writing its own files.
void StopFaultRecording();
