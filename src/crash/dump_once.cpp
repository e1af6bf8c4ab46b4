#include "crash/dump_once.h"

namespace {

enum : LONG { kNoDump = 0, kWriting = 1, kWritten = 2 };
volatile LONG g_dumpState = kNoDump;

// Short enough to notice the end soon, long enough to cost nothing.
constexpr DWORD kPollMs = 20;

}  // namespace

bool ClaimFaultDump() {
  return InterlockedCompareExchange(&g_dumpState, kWriting, kNoDump) == kNoDump;
}

void FinishFaultDump() { InterlockedExchange(&g_dumpState, kWritten); }

bool WaitForFaultDump(DWORD waitMs) {
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  while (g_dumpState == kWriting) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollMs);
  }
  return true;
}
