#include "log/fallback_log_folder.h"

#include <shlobj.h>

#include <string>

#include "base/proc_address.h"

namespace {

constexpr wchar_t kVendorFolder[] = L"QK_Log";
constexpr wchar_t kLogFolderName[] = L"Log";

using GetFolderPathProc = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);

// The user's local application data folder, as the shell names it; empty
// when it cannot be had. The shell is loaded for this call only, so that a
// process whose log folder works never loads it on the library's account.
std::wstring LocalAppDataFolder() {
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  auto getFolderPath = ProcAddress<GetFolderPathProc>(shell, "SHGetFolderPathW");
  wchar_t folder[MAX_PATH] = {};
  bool found = getFolderPath != nullptr &&
               SUCCEEDED(getFolderPath(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                       SHGFP_TYPE_CURRENT, folder));
  if (shell != nullptr) FreeLibrary(shell);
  return found ? std::wstring(folder) : std::wstring();
}

// The file name part of a path, without its extension (the text from its last
// "." on; a name that starts with its only "." keeps it).
std::wstring ProgramName(const std::wstring& programPath) {
  size_t separator = programPath.find_last_of(L"\\/");
  std::wstring name = separator == std::wstring::npos ? programPath : programPath.substr(separator + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

std::wstring ThisProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD units = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (units == 0) return std::wstring();
    if (units < path.size()) return path.substr(0, units);
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::wstring FallbackLogFolderFor(const std::wstring& localAppData,
                                  const std::wstring& programPath) {
  std::wstring name = ProgramName(programPath);
  if (localAppData.empty() || name.empty()) return std::wstring();
  std::wstring folder = localAppData;
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder + kVendorFolder + L"\\" + name + L"\\" + kLogFolderName + L"\\";
}

std::wstring MakeFallbackLogFolder() {
  std::wstring localAppData = LocalAppDataFolder();
  std::wstring folder = FallbackLogFolderFor(localAppData, ThisProgramPath());
  if (folder.empty()) return folder;
  // Each level below local application data; the log's open tells whether
  // the last one is there.
  for (size_t level = localAppData.size() + 1; level < folder.size(); ++level)
    if (folder[level] == L'\\') CreateDirectoryW(folder.substr(0, level).c_str(), nullptr);
  return folder;
}

std::wstring FallbackNotice(const std::wstring& refusedFolder, DWORD error,
                            const std::wstring& errorText) {
  std::wstring notice = L"QK_Log::QKLogInit the library folder's Log [" + refusedFolder +
                        L"] could not be used, Windows error " + std::to_wstring(error);
  if (!errorText.empty()) notice += L" (" + errorText + L")";
  return notice + L": the logs are kept in this folder instead";
}

std::wstring SystemErrorText(DWORD error) {
  wchar_t text[512] = {};
  DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               error, 0, text, 512, nullptr);
  std::wstring result(text, units);
  while (!result.empty() && (result.back() == L'\r' || result.back() == L'\n' ||
                             result.back() == L' ' || result.back() == L'.'))
    result.pop_back();
  return result;
}
