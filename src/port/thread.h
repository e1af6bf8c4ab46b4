// The calling thread as the log engine sees it: its id (the one its records
// carry), giving up the processor, and waiting.
// On Windows the ids are the system's thread ids and the calls are the ones the
// engine made itself before (inline where they sit on the write path);
// elsewhere the ids are the kernel's thread ids.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

// Never 0 for a running thread.
using ThreadId = unsigned long;

#ifdef _WIN32

inline ThreadId CurrentThreadId() { return GetCurrentThreadId(); }
// Gives the rest of the time slice to another ready thread, if there is one.
inline void YieldThread() { SwitchToThread(); }
// A pause inside a spin loop: tells the processor the loop waits.
inline void SpinPause() { YieldProcessor(); }
// Sleeps for at least `milliseconds`.
inline void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

#else

ThreadId CurrentThreadId();
void YieldThread();
void SleepMilliseconds(unsigned milliseconds);
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

#endif

// The id of this process (never 0).
unsigned long CurrentProcessId();
