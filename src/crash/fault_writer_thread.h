// The thread that writes a fault's files for the faulting thread. It is
// started in good times, with a stack of its own, so that a faulting thread
// whose stack is spent (a stack overflow) or whose state is suspect only
// hands over its thread id and exception pointers and waits, with a bound.
//
// Faults handed over while the thread is busy are written together: every
// fault posted before it finishes gets its files before any of their threads
// is released, so that a second thread's report line is written before the
// first thread goes on to end the process.
#pragma once

#include <windows.h>

#include "crash/fault_kind.h"

struct FaultNote {
  DWORD threadId;
  EXCEPTION_POINTERS* pointers;
  FaultKind kind;
};

// What the thread does with each fault, in the order they were posted.
using FaultWork = void (*)(const FaultNote& note);

// Starts the thread with `work`; true when it runs (also when it already
// did). Not for a fault handler: it allocates.
bool StartFaultWriter(FaultWork work);
// Stops the thread and waits for it (bounded); true when it had run.
bool StopFaultWriter();
bool OnFaultWriterThread();

enum class Handoff {
  kWritten,   // the thread did the work
  kTimedOut,  // handed over, but the wait ran out: the work may still come
  kRefused,   // nothing handed over: no thread, or every slot taken
};

// Posts the fault and waits until it is written, at most waitMs. Neither
// allocates nor takes a lock; needs little stack.
Handoff HandFaultToWriter(const FaultNote& note, DWORD waitMs);
