// Bridge to the crash-reporting client (BugSplat64.dll).
#pragma once

class BugSplatProxy {
 public:
  // Arms crash reporting from the settings file; false when it stays unarmed.
  bool Init(const wchar_t* settingsPath, unsigned int flags);
};

// The one bridge of the process.
BugSplatProxy& TheBugSplatProxy();

// The crash-report flags that SetBugSplatActiveDialog keeps (4 until changed).
unsigned int CrashReportFlags();
