#include "crash/fault_writer_thread.h"

namespace {

// A slot's life: free -> filling (by the faulting thread) -> posted -> done
// (by the writer) -> free (by the faulting thread). A faulting thread that
// stops waiting marks its slot abandoned; the writer frees it.
enum : LONG { kFree = 0, kFilling, kPosted, kDone, kAbandoned };

struct Slot {
  volatile LONG state;
  volatile LONG sequence;
  FaultNote note;
};

// More threads faulting at once than this wait for the dump without a
// report line of their own.
constexpr int kSlots = 16;
constexpr DWORD kPollMs = 20;
constexpr SIZE_T kStackBytes = 1 << 20;
constexpr DWORD kStopWaitMs = 5000;

Slot g_slots[kSlots];
volatile LONG g_sequence = 0;
HANDLE g_thread = nullptr;
DWORD g_threadId = 0;
HANDLE g_wake = nullptr;
volatile LONG g_stop = 0;
FaultWork g_work = nullptr;

// The posted slot with the lowest sequence that is not in `seen`; -1 if none.
int NextPosted(const bool* seen) {
  int next = -1;
  for (int i = 0; i < kSlots; ++i) {
    if (seen[i] || g_slots[i].state != kPosted) continue;
    if (next < 0 || g_slots[i].sequence - g_slots[next].sequence < 0) next = i;
  }
  return next;
}

void WriteBatch() {
  bool seen[kSlots] = {};
  for (int i = NextPosted(seen); i >= 0; i = NextPosted(seen)) {
    seen[i] = true;
    g_work(g_slots[i].note);
  }
  for (int i = 0; i < kSlots; ++i) {
    if (!seen[i]) continue;
    if (InterlockedCompareExchange(&g_slots[i].state, kDone, kPosted) == kAbandoned)
      InterlockedExchange(&g_slots[i].state, kFree);
  }
}

DWORD WINAPI WriterMain(void*) {
  while (WaitForSingleObject(g_wake, INFINITE) == WAIT_OBJECT_0 && g_stop == 0) WriteBatch();
  return 0;
}

}  // namespace

bool StartFaultWriter(FaultWork work) {
  if (g_thread != nullptr) return true;
  g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (g_wake == nullptr) return false;
  g_work = work;
  g_stop = 0;
  g_thread = CreateThread(nullptr, kStackBytes, WriterMain, nullptr,
                          STACK_SIZE_PARAM_IS_A_RESERVATION, &g_threadId);
  if (g_thread == nullptr) {
    CloseHandle(g_wake);
    g_wake = nullptr;
    return false;
  }
  return true;
}

bool StopFaultWriter() {
  if (g_thread == nullptr) return false;
  InterlockedExchange(&g_stop, 1);
  SetEvent(g_wake);
  WaitForSingleObject(g_thread, kStopWaitMs);
  CloseHandle(g_thread);
  CloseHandle(g_wake);
  g_thread = nullptr;
  g_wake = nullptr;
  g_threadId = 0;
  return true;
}

bool OnFaultWriterThread() { return g_thread != nullptr && GetCurrentThreadId() == g_threadId; }

Handoff HandFaultToWriter(const FaultNote& note, DWORD waitMs) {
  if (g_thread == nullptr || g_stop != 0) return Handoff::kRefused;
  Slot* slot = nullptr;
  for (Slot& candidate : g_slots) {
    if (InterlockedCompareExchange(&candidate.state, kFilling, kFree) == kFree) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return Handoff::kRefused;
  slot->note = note;
  slot->sequence = InterlockedIncrement(&g_sequence);
  InterlockedExchange(&slot->state, kPosted);
  SetEvent(g_wake);
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  while (slot->state != kDone) {
    if (GetTickCount64() >= deadline) {
      if (InterlockedCompareExchange(&slot->state, kAbandoned, kPosted) == kPosted)
        return Handoff::kTimedOut;
      break;  // done meanwhile
    }
    Sleep(kPollMs);
  }
  InterlockedExchange(&slot->state, kFree);
  return Handoff::kWritten;
}
