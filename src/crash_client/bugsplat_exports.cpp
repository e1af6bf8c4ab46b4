// The exports that steer the crash-reporter bridge, and the process-wide
// values beside it: the crash-report flags and the host callback.
#include "crash_client/bugsplat_proxy.h"
#include "qk_crash.h"

namespace {

constexpr int kDisarm = -2;
constexpr unsigned int kDialogOnFlags = 4;
constexpr unsigned int kDialogOffFlags = 5;

unsigned int g_crashReportFlags = kDialogOnFlags;
QKBugSplatCallback g_hostCallback = nullptr;

// The only hook the exports install: whatever host callback is current.
int ForwardToHostCallback() {
  if (g_hostCallback != nullptr) g_hostCallback();
  return 0;
}

}  // namespace

unsigned int CrashReportFlags() { return g_crashReportFlags; }

extern "C" {

QK_API void SetBugSplatActiveDialog(int active) {
  if (active != kDisarm) g_crashReportFlags = active == 0 ? kDialogOffFlags : kDialogOnFlags;
  TheBugSplatProxy().Reset(active == kDisarm ? kDisarm : static_cast<int>(g_crashReportFlags));
}

QK_API void SetBugSplatCallBack(QKBugSplatCallback callback) {
  if (callback == nullptr) return;
  g_hostCallback = callback;
  TheBugSplatProxy().SetHook(&ForwardToHostCallback);
}

QK_API void CreateReportWithoutCrash(void) { TheBugSplatProxy().CreateReport(); }

}  // extern "C"
