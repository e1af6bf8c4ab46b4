// The exported LogFile class and its handle API.
#include "qk_log.h"

#include <exception>
#include <new>

#include "base/wide_string.h"
#include "log/engine_gate.h"
#include "log/log_file_impl.h"
#include "log/shared_engines.h"

// Log reads the engine without the mutex, through the gate (engine_gate.h);
// Open and Close change it under the mutex.
namespace {

LogFileImpl* LoadEngine(LogFileImpl* const& field) {
  return *static_cast<LogFileImpl* const volatile*>(&field);
}

// Takes the engine out of its LogFile and lets it go once no writer that
// found it there still uses it. The mutex is held.
void ReleaseEngineOf(LogFileImpl*& field) {
  LogFileImpl* engine = static_cast<LogFileImpl*>(
      InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&field), nullptr));
  if (engine == nullptr) return;
  LogFileEngineGate().Drain();
  ReleaseEngine(engine);
}

}  // namespace

LogFile::LogFile(const unsigned short* path, int systemInfo, int archiveOnOpen,
                 unsigned long crashReportOption)
    : engine_(nullptr) {
  if (path != nullptr) Open(path, systemInfo, archiveOnOpen, crashReportOption);
}

LogFile::~LogFile() {
  if (engine_ != nullptr) Close();
}

int LogFile::Open(const unsigned short* path, int systemInfo, int archiveOnOpen,
                  unsigned long crashReportOption) {
  if (path == nullptr) return 0;
  std::lock_guard<std::mutex> hold(mutex_);
  ReleaseEngineOf(engine_);
  LogFileImpl* engine = AcquireEngine(AsWide(path), systemInfo, archiveOnOpen,
                                      static_cast<unsigned int>(crashReportOption));
  InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&engine_), engine);
  return engine->IsOpen() ? 1 : 0;
}

void LogFile::Close() {
  std::lock_guard<std::mutex> hold(mutex_);
  ReleaseEngineOf(engine_);
}

int LogFile::IsOpen() const { return engine_ != nullptr && engine_->IsOpen() ? 1 : 0; }

void LogFile::Log(const unsigned short* text) {
  {
    EngineGatePass pass(LogFileEngineGate());
    if (LogFileImpl* engine = LoadEngine(engine_)) {
      engine->Log(AsWide(text));
      return;
    }
  }
  // No engine: an Open may be under way, and its record goes to the log it
  // opens, as it would behind the mutex.
  std::lock_guard<std::mutex> hold(mutex_);
  if (engine_ != nullptr) engine_->Log(AsWide(text));
}

extern "C" {

QK_API void* LogFileCreate(const QKWChar* path, int systemInfo, int archiveOnOpen,
                           unsigned int crashReportOption) {
  LogFile* log = new LogFile(path, systemInfo, archiveOnOpen, crashReportOption);
  if (!log->IsOpen()) {
    delete log;
    return nullptr;
  }
  return log;
}

QK_API void LogFileDestroy(void* handle) { delete static_cast<LogFile*>(handle); }

QK_API void LogFileLog(void* handle, const QKWChar* text) {
  if (handle != nullptr) static_cast<LogFile*>(handle)->Log(text);
}

QK_API void* LogFileCreateEmpty(void) { return new (std::nothrow) LogFile(); }

QK_API int LogFileOpen(void* handle, const QKWChar* path, int systemInfo, int archiveOnOpen,
                       unsigned int crashReportOption) {
  if (handle == nullptr) return 0;
  try {
    return static_cast<LogFile*>(handle)->Open(path, systemInfo, archiveOnOpen, crashReportOption);
  } catch (const std::exception&) {
    return 0;  // the engine could not be made, or the mutex failed
  }
}

QK_API void LogFileClose(void* handle) {
  if (handle == nullptr) return;
  try {
    static_cast<LogFile*>(handle)->Close();
  } catch (const std::exception&) {
    // Only the mutex can fail here; the log stays as it was.
  }
}

QK_API int LogFileIsOpen(const void* handle) {
  return handle != nullptr && static_cast<const LogFile*>(handle)->IsOpen() ? 1 : 0;
}

}  // extern "C"
