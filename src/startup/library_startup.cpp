/*
 * Carries out the start and stop steps the header describes, each a short sequence of calls into
 * the adapter table, the fault files, the debug-help library and the crash reporter.
 */
#include "startup/library_startup.h"

#include "base/debug_help.h"
#include "base/library_folder.h"
#include "crash/fault_paths.h"
#include "crash_client/bugsplat_proxy.h"
#include "settings/device_info_table.h"

namespace {

constexpr wchar_t kCrashSettingsName[] = L"CrashReport.ini";

}  // namespace

void ResetLibraryTables() { ClearDeviceInfoTable(); }

void StartLibrary(const std::wstring& logFolder, unsigned int crashReportOption) {
  RecordLogFolder(logFolder.c_str());
  // The fault box then names a dump and a report that exist after a fault.
  SetDefaultFaultFilePaths(logFolder);

  // Built from the library folder, not the log folder, so the settings file is read beside the
  // library.
  std::wstring settingsPath = std::wstring(LibraryFolder()) + L"\\" + kCrashSettingsName;
  if (LoadDebugHelp() != nullptr && crashReportOption != 1)
    TheBugSplatProxy().Init(settingsPath.c_str(), CrashReportFlags());
}

void MoveLogFolder(const std::wstring& logFolder) {
  RecordLogFolder(logFolder.c_str());
  // Repeats only the first two steps of StartLibrary; debug help and crash reporting are not
  // touched again.
  SetDefaultFaultFilePaths(logFolder);
}

void StopLibrary() { UnloadDebugHelp(); }
