// The process log shared by every module; QKLogInit and QKLogUninit also
// start and stop the rest of the library (startup/library_startup.h).
#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <memory>
#include <new>
#include <string>

#include "base/library_folder.h"
#include "base/text_convert.h"
#include "base/wide_string.h"
#include "crash/fault_log_sink.h"
#include "fileio/file_system.h"
#include "log/fallback_log_folder.h"
#include "log/file_ex.h"
#include "log/log_file_impl.h"
#include "log/shared_engines.h"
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
// The process log's engine, held for the fault handlers' last record: they
// must not wait for the LogFile's mutex, which the faulting thread may hold.
std::atomic<LogFileImpl*> g_processEngine{nullptr};
constexpr size_t kLogPathUnits = 1024;
wchar_t g_logPath[kLogPathUnits];

// "<folder>\<name>" must fit the log path, "<folder>" (ending in a separator)
// the log folder.
bool FitsLogPath(const std::wstring& logFolder, const wchar_t* name) {
  return logFolder.size() < kLogFolderUnits &&
         logFolder.size() + wcsnlen(name, kLogPathUnits) < kLogPathUnits;
}

// Why the log at `path`, in a folder that exists, could not be opened: the
// system's error of an open made as the log's own, ERROR_SUCCESS when that
// open works now, ERROR_SHARING_VIOLATION when another writer holds the file.
DWORD WhyLogCannotOpen(const wchar_t* path) {
  OpenError why = OpenError::kNone;
  std::unique_ptr<File> file =
      DefaultFileSystem().Open(ToLayerPath(path), "a+b", FileShare::kDenyWrite, &why);
  if (file) return ERROR_SUCCESS;
  DWORD error = GetLastError();  // the layer's open leaves the system's error
  if (why == OpenError::kInUse) return ERROR_SHARING_VIOLATION;
  return error != ERROR_SUCCESS ? error : ERROR_OPEN_FAILED;
}

// Opens the process log in the user's fallback folder; when that works, the
// bridge and the fault files follow it there, and its first record says why.
void OpenInFallbackFolder(LogFile& log, const std::wstring& refusedFolder, DWORD why,
                          const wchar_t* name, int systemInfo, int archiveOnOpen,
                          unsigned int crashReportOption) {
  std::wstring fallback = MakeFallbackLogFolder();
  if (fallback.empty() || !FitsLogPath(fallback, name)) return;
  std::wstring path = fallback + name;
  log.Close();
  if (!log.Open(AsUtf16(path.c_str()), systemInfo, archiveOnOpen, crashReportOption)) return;
  wcscpy(g_logPath, path.c_str());
  MoveLogFolder(fallback);
  log.Log(AsUtf16(FallbackNotice(refusedFolder, why, SystemErrorText(why)).c_str()));
}

// The Microsoft-semantics formatter ("%s" is a wide string in a wide format),
// whatever the C++ headers select for the C99 names.
int FormatWide(wchar_t* out, size_t count, const wchar_t* format, va_list args) {
  return _vsnwprintf(out, count, format, args);
}

// The fault handlers' last record: through the engine, never waiting for a
// log the faulting thread holds.
bool TryLogToProcessLog(const wchar_t* text, DWORD holder, DWORD waitMs) {
  LogFileImpl* engine = g_processEngine.load();
  return engine != nullptr && engine->TryLog(text, holder, waitMs);
}

// Holds the engine the open process log writes through (the engines of one
// file are shared) for the fault handlers.
void HoldProcessEngine(const LogFile& log) {
  if (!log.IsOpen()) return;
  try {
    g_processEngine = AcquireEngine(g_logPath, 0, 0, 0);
    SetFaultRecordWriter(TryLogToProcessLog);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

extern "C" {

QK_API void QKLogInit(const QKWChar* fileName, int systemInfo, int archiveOnOpen,
                      unsigned int crashReportOption) {
  std::lock_guard<std::mutex> hold(g_initLock);
  ResetLibraryTables();

  const wchar_t* name = (fileName != nullptr && fileName[0] != 0) ? AsWide(fileName)
                                                                 : kDefaultFileName;
  std::wstring logFolder = std::wstring(LibraryFolder()) + kLogFolderSuffix + L"\\";
  if (!FitsLogPath(logFolder, name)) return;  // refused: the process log stays closed

  if (g_initialised) return;
  g_initialised = 1;

  std::wstring folder = logFolder.substr(0, logFolder.size() - 1);
  DWORD folderError = CreateDirectoryW(folder.c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
  if (folderError == ERROR_ALREADY_EXISTS) folderError = ERROR_SUCCESS;
  wcscpy(g_logPath, logFolder.c_str());
  wcscat(g_logPath, name);
  StartLibrary(logFolder, crashReportOption);

  if (g_processLog.load() == nullptr) g_processLog = new (std::nothrow) LogFile();
  if (LogFile* log = g_processLog.load()) {
    log->Close();
    // A folder that could not be made cannot hold the log: no attempt, no
    // line on standard output about it.
    bool opened = folderError == ERROR_SUCCESS &&
                  log->Open(AsUtf16(g_logPath), systemInfo, archiveOnOpen, crashReportOption);
    if (!opened) {
      DWORD why = folderError != ERROR_SUCCESS ? folderError : WhyLogCannotOpen(g_logPath);
      // A log held by another process has a sibling beside it: only a folder
      // that refuses the log itself sends it elsewhere.
      if (why != ERROR_SUCCESS && why != ERROR_SHARING_VIOLATION)
        OpenInFallbackFolder(*log, folder, why, name, systemInfo, archiveOnOpen,
                             crashReportOption);
    }
    HoldProcessEngine(*log);
  }

  wchar_t version[kConvertUnits];
  AnsiToWide(version, kVersionText, kConvertUnits);
  QKLogEx(AsUtf16(kStartBanner), version);
}

QK_API int QKLogGetFolder(QKWChar* buffer, int capacity) {
  std::lock_guard<std::mutex> hold(g_initLock);
  const wchar_t* folder = LogFolder();
  int length = static_cast<int>(wcslen(folder));
  if (buffer == nullptr || length == 0) return length;
  if (capacity <= length) return -1;
  wmemcpy(AsWide(buffer), folder, static_cast<size_t>(length) + 1);
  return length;
}

QK_API void QKLogUninit(void) {
  if (LogFile* log = g_processLog.load()) log->Log(AsUtf16(kClosingLine));

  std::lock_guard<std::mutex> hold(g_initLock);
  ReleaseEngine(g_processEngine.exchange(nullptr));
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
