// The process log shared by every module; QKLogInit and QKLogUninit also
// start and stop the rest of the library (startup/library_startup.h).
#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>

#include "base/library_folder.h"
#include "base/text_convert.h"
#include "base/wide_string.h"
#include "qk_log.h"
#include "startup/library_startup.h"

namespace {

constexpr wchar_t kDefaultFileName[] = L"Log.txt";
constexpr wchar_t kLogFolderSuffix[] = L"\\Log";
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
constexpr size_t kLogPathUnits = 1024;
wchar_t g_logPath[kLogPathUnits];

// The Microsoft-semantics formatter ("%s" is a wide string in a wide format),
// whatever the C++ headers select for the C99 names.
int FormatWide(wchar_t* out, size_t count, const wchar_t* format, va_list args) {
  return _vsnwprintf(out, count, format, args);
}

}  // namespace

extern "C" {

QK_API void QKLogInit(const QKWChar* fileName, int systemInfo, int archiveOnOpen,
                      unsigned int crashReportOption) {
  std::lock_guard<std::mutex> hold(g_initLock);
  ResetLibraryTables();

  const wchar_t* name = (fileName != nullptr && fileName[0] != 0) ? AsWide(fileName)
                                                                 : kDefaultFileName;
  // "<folder>\Log\<name>" must fit the log path, "<folder>\Log\" the log folder.
  std::wstring logFolder = std::wstring(LibraryFolder()) + kLogFolderSuffix + L"\\";
  if (logFolder.size() >= kLogFolderUnits ||
      logFolder.size() + wcsnlen(name, kLogPathUnits) >= kLogPathUnits)
    return;  // refused: the process log stays closed

  if (g_initialised) return;
  g_initialised = 1;

  std::wstring folder = logFolder.substr(0, logFolder.size() - 1);
  CreateDirectoryW(folder.c_str(), nullptr);
  wcscpy(g_logPath, logFolder.c_str());
  wcscat(g_logPath, name);
  StartLibrary(logFolder, crashReportOption);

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
  StopLibrary();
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
