/*
 * Keeps one engine per log file for the whole process in a map from a normalized path to the
 * engine and its user count, under one mutex. AcquireEngine shares or adds an entry; ReleaseEngine
 * counts down and deletes an engine with its last user.
 */
#include "log/shared_engines.h"

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "log/log_file_impl.h"

namespace {

struct Shared {
  LogFileImpl* engine;
  int users;
};

std::mutex& EnginesLock() {
  static std::mutex lock;
  return lock;
}

std::map<std::wstring, Shared>& Engines() {
  static std::map<std::wstring, Shared> engines;
  return engines;
}

// One spelling per file: the full path, upper case, "/" as "\".
std::wstring KeyOf(const wchar_t* path) {
  // 32768 units is the longest path Windows accepts; a result of 0 (failure) or one as large as
  // the buffer (the size it would need) falls back to the path as given.
  wchar_t full[32768];
  DWORD units = GetFullPathNameW(path, 32768, full, nullptr);
  std::wstring key = units > 0 && units < 32768 ? std::wstring(full, units) : std::wstring(path);
  for (wchar_t& c : key)
    if (c == L'/') c = L'\\';
  if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

}  // namespace

LogFileImpl* AcquireEngine(const wchar_t* path, int systemInfo, int archiveOnOpen,
                           unsigned int crashReportOption) {
  // Not entered in the map, so ReleaseEngine finds no entry for it and deletes it.
  if (path == nullptr || path[0] == L'\0')
    return new LogFileImpl(path, systemInfo, archiveOnOpen, crashReportOption);
  std::wstring key = KeyOf(path);
  std::lock_guard<std::mutex> hold(EnginesLock());
  auto found = Engines().find(key);
  if (found != Engines().end()) {
    ++found->second.users;
    found->second.engine->Reopen();
    return found->second.engine;
  }
  // Held in a unique_ptr until the map owns an entry, so an emplace that throws still deletes the
  // engine.
  std::unique_ptr<LogFileImpl> engine(
      new LogFileImpl(path, systemInfo, archiveOnOpen, crashReportOption));
  Engines().emplace(key, Shared{engine.get(), 1});
  return engine.release();
}

void ReleaseEngine(LogFileImpl* engine) {
  if (engine == nullptr) return;
  std::lock_guard<std::mutex> hold(EnginesLock());
  for (auto it = Engines().begin(); it != Engines().end(); ++it) {
    if (it->second.engine != engine) continue;
    if (--it->second.users == 0) {
      Engines().erase(it);
      delete engine;
    }
    return;
  }
  delete engine;  // an engine of no file: it was never shared
}
