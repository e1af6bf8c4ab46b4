#include "crash/bugsplat_proxy.h"

// Not built yet: crash reporting is never armed.
bool BugSplatProxy::Init(const wchar_t*, unsigned int) { return false; }

BugSplatProxy& TheBugSplatProxy() {
  static BugSplatProxy proxy;
  return proxy;
}

unsigned int CrashReportFlags() { return 4; }
