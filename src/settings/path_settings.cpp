// The folders that modules hand each other: the library folder (recorded at
// load), a resource folder that falls back to it, a font cache folder and a
// protected folder of any length.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>

#include "base/library_folder.h"
#include "base/wide_string.h"
#include "qk_settings.h"

namespace {

constexpr size_t kResourceFolderUnits = 2048;
constexpr size_t kFontCacheFolderUnits = 1536;
constexpr int kResourceLengthLimit = 1024;
constexpr char kResourceRefused[] = "SetAppResourcePath os version > 10.9";

// Serialises the path setters and getters, so a reader never sees half a
// folder and the protected folder is never read while it is reallocated.
std::mutex g_pathLock;
wchar_t g_resourceFolder[kResourceFolderUnits];
wchar_t g_fontCacheFolder[kFontCacheFolderUnits];
std::wstring g_protectedFolder;

}  // namespace

extern "C" {

QK_API void GetAppPath(QKWChar* out) {
  if (out == nullptr) return;
  wcscpy(AsWide(out), LibraryFolder());
}

QK_API void SetAppResourcePath(const QKWChar* path, int length) {
  // The declared length is only a limit; the whole path is copied, so a path
  // longer than it is refused as well, and the buffer is never overrun.
  bool accepted = path != nullptr && path[0] != 0 && length > 0 &&
                  length <= kResourceLengthLimit &&
                  wcsnlen(AsWide(path), static_cast<size_t>(length) + 1) <=
                      static_cast<size_t>(length);
  if (!accepted) {
    printf("%s", kResourceRefused);
    return;
  }
  std::lock_guard<std::mutex> hold(g_pathLock);
  wcscpy(g_resourceFolder, AsWide(path));
}

QK_API void GetAppResourcePath(QKWChar* out) {
  if (out == nullptr) return;
  std::lock_guard<std::mutex> hold(g_pathLock);
  wcscpy(AsWide(out), g_resourceFolder[0] != 0 ? g_resourceFolder : LibraryFolder());
}

QK_API void SetFontCachePath(const QKWChar* path) {
  if (path == nullptr || path[0] == 0) return;
  size_t length = wcsnlen(AsWide(path), kFontCacheFolderUnits);
  if (length >= kFontCacheFolderUnits) return;  // would not fit with its terminator
  std::lock_guard<std::mutex> hold(g_pathLock);
  wmemcpy(g_fontCacheFolder, AsWide(path), length + 1);
}

QK_API void GetFontCachePath(QKWChar* out) {
  if (out == nullptr) return;
  std::lock_guard<std::mutex> hold(g_pathLock);
  wcscpy(AsWide(out), g_fontCacheFolder);
}

QK_API void SetProtectedPath(const QKWChar* path) {
  if (path == nullptr || path[0] == 0) return;
  std::wstring copy(AsWide(path));
  std::lock_guard<std::mutex> hold(g_pathLock);
  g_protectedFolder.swap(copy);
}

QK_API int GetProtectedPath(QKWChar* buffer, int capacity) {
  std::lock_guard<std::mutex> hold(g_pathLock);
  int length = static_cast<int>(g_protectedFolder.size());
  if (buffer == nullptr) return length;
  if (length == 0) return -1;
  if (capacity <= length) return -1;
  wmemcpy(AsWide(buffer), g_protectedFolder.c_str(), g_protectedFolder.size() + 1);
  return length;
}

}  // extern "C"
