// The process log shared by every module, and the library start and stop.
#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>

#include "crash/bugsplat_proxy.h"
#include "crash/fault_paths.h"
#include "log/process_state.h"
#include "log/text_convert.h"
#include "log/wide_string.h"
#include "qk_log.h"
#include "settings/device_info_table.h"

namespace {

constexpr wchar_t kDefaultFileName[] = L"Log.txt";
constexpr wchar_t kLogFolderSuffix[] = L"\\Log";
constexpr wchar_t kCrashSettingsName[] = L"CrashReport.ini";
constexpr char kVersionText[] = "9.8.0.60";
constexpr wchar_t kStartBanner[] =
    L">>>>>>>>>>>>>>>>>>>>>> QKLog Init MCF Version(Win) : %s >>>>>>>>>>>>>>>>>>>>>>>\r\n";
constexpr wchar_t kClosingLine[] = L">>>>>>>>>>>>>>>>>>>>> QKLog Uninit \r\n";

// QKLogEx keeps at most 510 units of formatted text.
constexpr size_t kFormatUnits = 512;
constexpr size_t kFormatCount = 511;

std::mutex g_initLock;
int g_initialised = 0;
// Read without the init lock by QKLog and QKLogEx.
std::atomic<LogFile*> g_processLog{nullptr};
wchar_t g_libraryFolder[kLibraryFolderUnits];
wchar_t g_logFolder[kLogFolderUnits];
wchar_t g_logPath[kLogPathUnits];
HMODULE g_debugHelp = nullptr;

// The Microsoft-semantics formatter ("%s" is a wide string in a wide format),
// whatever the C++ headers select for the C99 names.
int FormatWide(wchar_t* out, size_t count, const wchar_t* format, va_list args) {
  return _vsnwprintf(out, count, format, args);
}

}  // namespace

const wchar_t* LibraryFolder() { return g_libraryFolder; }
const wchar_t* LogFolder() { return g_logFolder; }
HMODULE DebugHelpModule() { return g_debugHelp; }

void RecordLibraryFolder(HMODULE library) {
  GetModuleFileNameW(library, g_libraryFolder, kLibraryFolderUnits - 1);
  g_libraryFolder[kLibraryFolderUnits - 1] = L'\0';
  wchar_t* lastSeparator = wcsrchr(g_libraryFolder, L'\\');
  if (lastSeparator != nullptr) *lastSeparator = L'\0';
}

extern "C" {

QK_API void QKLogInit(const QKWChar* fileName, int systemInfo, int archiveOnOpen,
                      unsigned int crashReportOption) {
  std::lock_guard<std::mutex> hold(g_initLock);
  ClearDeviceInfoTable();

  const wchar_t* name = (fileName != nullptr && fileName[0] != 0) ? AsWide(fileName)
                                                                 : kDefaultFileName;
  // "<folder>\Log\<name>" must fit the log path, "<folder>\Log\" the log folder.
  std::wstring logFolder = std::wstring(g_libraryFolder) + kLogFolderSuffix + L"\\";
  if (logFolder.size() >= kLogFolderUnits ||
      logFolder.size() + wcsnlen(name, kLogPathUnits) >= kLogPathUnits)
    return;  // refused: the process log stays closed

  if (g_initialised) return;
  g_initialised = 1;

  std::wstring folder = logFolder.substr(0, logFolder.size() - 1);
  CreateDirectoryW(folder.c_str(), nullptr);
  wcscpy(g_logFolder, logFolder.c_str());
  wcscpy(g_logPath, logFolder.c_str());
  wcscat(g_logPath, name);
  // The fault box then names a dump and a report that exist after a fault.
  SetDefaultFaultFilePaths(logFolder);

  std::wstring settingsPath = std::wstring(g_libraryFolder) + L"\\" + kCrashSettingsName;

  g_debugHelp = LoadLibraryW(L"DBGHelp.dll");
  if (g_debugHelp != nullptr && crashReportOption != 1)
    TheBugSplatProxy().Init(settingsPath.c_str(), CrashReportFlags());

  if (g_processLog.load() == nullptr) g_processLog = new (std::nothrow) LogFile();
  if (LogFile* log = g_processLog.load()) {
    log->Close();
    log->Open(AsUtf16(g_logPath), systemInfo, archiveOnOpen, crashReportOption);
  }

  wchar_t version[kConvertUnits];
  AnsiToWide(version, kVersionText, kConvertUnits);
  QKLogEx(AsUtf16(kStartBanner), version);
}

QK_API void QKLogUninit(void) {
  if (LogFile* log = g_processLog.load()) log->Log(AsUtf16(kClosingLine));

  std::lock_guard<std::mutex> hold(g_initLock);
  if (LogFile* log = g_processLog.exchange(nullptr)) {
    log->Close();
    delete log;
  }
  if (g_debugHelp != nullptr) {
    FreeLibrary(g_debugHelp);
    g_debugHelp = nullptr;
  }
}

QK_API void QKLog(const QKWChar* text) {
  if (LogFile* log = g_processLog.load()) log->Log(text);
}

QK_API void QKLogEx(const QKWChar* format, ...) {
  if (format == nullptr) return;
  wchar_t text[kFormatUnits] = {};
  va_list args;
  va_start(args, format);
  int result = FormatWide(text, kFormatCount, AsWide(format), args);
  va_end(args);
  text[kFormatCount - 1] = L'\0';
  if (result == 0) return;
  if (LogFile* log = g_processLog.load()) log->Log(AsUtf16(text));
}

}  // extern "C"
