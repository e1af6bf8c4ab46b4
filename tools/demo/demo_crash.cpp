// Crash handling: the bridge armed from a sample "CrashReport.ini" with the
// client beside QK_Log.dll (the build puts the test stand-in there), a report
// sent on demand with the log files attached, and the exception filter.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "demo.h"
#include "qk_crash.h"

namespace {

constexpr char kSampleSettings[] =
    "; Crash reporting of the demo host\r\n"
    "[bug_splat]\r\n"
    "product_name=QK Demo Host\r\n"
    "product_version=9.8.0.60\r\n"
    "database_name=qk_demo\r\n"
    "mail=support@example.com\r\n"
    "fulldump=0\r\n";

int g_hostCallbacks = 0;

int DemoHostCallback() {
  ++g_hostCallbacks;
  return 1;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void PrintFile(const std::wstring& path) {
  std::ifstream in(path.c_str());
  for (std::string line; std::getline(in, line);) printf("  | %s\n", line.c_str());
}

}  // namespace

void RunCrashDemo(const DemoContext& ctx) {
  Section("Crash reporting");
  std::wstring settings = ctx.folder + L"\\CrashReport.ini";
  std::wstring client = ctx.folder + L"\\BugSplat64.dll";
  // The test stand-in of the client writes down every call it receives here.
  std::wstring transcript = ctx.folder + L"\\BugSplat64.calls.txt";

  std::ofstream(settings.c_str(), std::ios::binary) << kSampleSettings;
  printf("Settings: ");
  PrintWide(settings.c_str());
  printf("\n%s", kSampleSettings);
  printf("Client: ");
  PrintWide(client.c_str());
  printf(Exists(client) ? " (present)\n" : " (missing: crash reporting stays unarmed)\n");

  // QKLogInit remembered the settings file; re-arm from it now that it holds
  // the sample (dialog on: flags 4), after a clean disarm.
  SetBugSplatActiveDialog(-2);
  DeleteFileW(transcript.c_str());
  SetBugSplatActiveDialog(1);
  SetBugSplatCallBack(&DemoHostCallback);

  printf("Sending a report without a crash...\n");
  CreateReportWithoutCrash();
  printf("Host callback ran %d time(s): once before the report, once per attachment.\n",
         g_hostCallbacks);
  if (Exists(transcript)) {
    printf("What the client received:\n");
    PrintFile(transcript);
  } else {
    printf("The client received nothing.\n");
  }

  printf("SEHExceptionFilter(no fault information) returned %ld", SEHExceptionFilter(nullptr));
  printf(" (its \"Application Fault\" box needs a display: headless Wine shows none)\n");
}
