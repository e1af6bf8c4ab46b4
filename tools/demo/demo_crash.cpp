// Crash handling: the bridge armed from a sample "CrashReport.ini" with the
// client beside QK_Log.dll (the build puts the test stand-in there), a report
// sent on demand with the log files attached, and the exception filter with
// the dump and fault report it leaves in the log folder.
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

// The dump ("<start time>_Fault_<process id>.dmp") and the fault report that
// QKLogInit chose in the log folder, with their sizes.
void PrintFaultFiles(const std::wstring& logFolder) {
  std::wstring dumpPattern =
      logFolder + L"\\*_Fault_" + std::to_wstring(GetCurrentProcessId()) + L".dmp";
  bool any = false;
  for (const std::wstring& pattern : {dumpPattern, logFolder + L"\\FaultReport.txt"}) {
    ForEachFile(pattern, [&](const wchar_t* name, unsigned long long size) {
      printf("  ");
      PrintWide((logFolder + L"\\" + name).c_str());
      printf(": %llu bytes\n", size);
      any = true;
    });
  }
  if (!any) printf("  no fault files were written\n");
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

  // A fault that did not happen: an access violation record and this
  // thread's context, as the system would hand them to the filter.
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_POINTERS fault{&record, &context};
  printf("SEHExceptionFilter(an access violation): it writes a minidump and a fault report\n"
         "line, then an \"Application Fault\" window waits for OK (headless Wine shows no\n"
         "window and goes on at once)...\n");
  fflush(stdout);
  LONG result = SEHExceptionFilter(&fault);
  printf("SEHExceptionFilter returned %ld (EXCEPTION_CONTINUE_SEARCH). The files it names:\n",
         result);
  PrintFaultFiles(ProcessLogFolder());
}

int PrintFaultBox() {
  HWND box = FindWindowW(nullptr, L"Application Fault");
  if (box == nullptr) return 1;
  // The message box's text is its static control with the id 0xFFFF.
  wchar_t text[2048] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 2048);
  std::wstring quoted = L"  | " + std::wstring(text);
  for (size_t at = quoted.find(L"\r\n"); at != std::wstring::npos; at = quoted.find(L"\r\n", at))
    quoted.replace(at, 2, L"\n  | ");
  PrintWide(quoted.c_str());
  printf("\n");
  fflush(stdout);
  return 0;
}
