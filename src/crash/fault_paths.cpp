#include "crash/fault_paths.h"

#include <cwchar>
#include <string>

#include "base/wide_string.h"
#include "format/fault_names.h"
#include "qk_crash.h"

namespace {

// Both empty at load: before QKLogInit the box names no file and none is written.
wchar_t g_dumpPath[kFaultPathUnits];
wchar_t g_reportPath[kFaultPathUnits];
// Set once the host has spoken: QKLogInit then leaves its choice alone, also
// a choice of no files.
bool g_chosenByHost = false;

bool Fits(const wchar_t* path) { return wcsnlen(path, kFaultPathUnits) < kFaultPathUnits; }

void Store(wchar_t* buffer, const wchar_t* path) {
  if (path == nullptr || !Fits(path)) path = L"";
  wcscpy(buffer, path);
}

}  // namespace

const wchar_t* FaultDumpPath() { return g_dumpPath; }
const wchar_t* FaultReportPath() { return g_reportPath; }

std::wstring DefaultFaultDumpPath(const std::wstring& logFolder, const SYSTEMTIME& start,
                                  DWORD processId) {
  DateTime time{start.wYear, start.wMonth, start.wDay, start.wHour, start.wMinute, start.wSecond, 0};
  return logFolder + FaultDumpFileName(time, processId);
}

std::wstring DefaultFaultReportPath(const std::wstring& logFolder) {
  return logFolder + FaultReportFileName();
}

void SetDefaultFaultFilePaths(const std::wstring& logFolder) {
  if (g_chosenByHost) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  Store(g_dumpPath, DefaultFaultDumpPath(logFolder, now, GetCurrentProcessId()).c_str());
  Store(g_reportPath, DefaultFaultReportPath(logFolder).c_str());
}

extern "C" QK_API int SetFaultFilePaths(const QKWChar* dumpPath, const QKWChar* reportPath) {
  const wchar_t* dump = dumpPath != nullptr ? AsWide(dumpPath) : L"";
  const wchar_t* report = reportPath != nullptr ? AsWide(reportPath) : L"";
  if (!Fits(dump) || !Fits(report)) return 0;
  Store(g_dumpPath, dump);
  Store(g_reportPath, report);
  g_chosenByHost = true;
  return 1;
}
