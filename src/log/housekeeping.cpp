#include "log/housekeeping.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "log/housekeeping_rules.h"
#include "log/log_format.h"

namespace {

// A cursor over the entries of one folder (FindFirstFileW / FindNextFileW).
class DirectoryScan {
 public:
  // `folder` ends in a separator, or is empty for the current directory.
  explicit DirectoryScan(const std::wstring& folder)
      : handle_(FindFirstFileW((folder + L"*").c_str(), &entry_)) {}
  ~DirectoryScan() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  DirectoryScan(const DirectoryScan&) = delete;
  DirectoryScan& operator=(const DirectoryScan&) = delete;

  // The next entry's name; false when there is none (or the folder could
  // not be scanned at all).
  bool Next(std::wstring* name) {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    if (pending_) {
      pending_ = false;
    } else if (!FindNextFileW(handle_, &entry_)) {
      return false;
    }
    *name = entry_.cFileName;
    return true;
  }

 private:
  WIN32_FIND_DATAW entry_;
  HANDLE handle_;
  bool pending_ = true;  // FindFirstFileW already produced the first entry
};

// The folder text as the scans want it: ending in a separator, or empty.
std::wstring ScanFolder(const std::wstring& folder) {
  if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder;
  return folder + L'\\';
}

}  // namespace

// The Windows clock and time zone, as for the archive names (GetLocalTime):
// the runtime's local time follows the TZ variable when it is set, and a date
// that disagreed with the names would take today's archives for old ones.
std::wstring DateText(int daysBack) {
  constexpr ULONGLONG kTicksPerSecond = 10000000;  // FILETIME counts 100 ns
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  ticks.QuadPart -= ticks.QuadPart % kTicksPerSecond;
  ticks.QuadPart -= static_cast<ULONGLONG>(static_cast<LONGLONG>(daysBack) * 24 * 60 * 60) *
                    kTicksPerSecond;
  FILETIME then = {ticks.LowPart, ticks.HighPart};
  SYSTEMTIME utc, local;
  if (!FileTimeToSystemTime(&then, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return std::wstring();
  return FormatDateText(local.wYear, local.wMonth, local.wDay);
}

void CleanUpByDate(const std::wstring& folderText) {
  std::wstring today = DateText(0);
  std::wstring yesterday = DateText(1);
  // Without both dates every dated file would look old: delete nothing.
  if (today.empty() || yesterday.empty()) return;

  std::wstring folder = ScanFolder(folderText);
  DirectoryScan scan(folder);
  std::wstring name;
  while (scan.Next(&name)) {
    // A folder of that form simply survives: DeleteFileW refuses it.
    if (IsExpiredByDate(name, today, yesterday)) DeleteFileW((folder + name).c_str());
  }
}

void PruneArchives(const std::wstring& logPath) {
  size_t folderUnits = FolderPartLength(logPath);
  std::wstring folder = logPath.substr(0, folderUnits);
  std::wstring fileName = logPath.substr(folderUnits);

  std::vector<std::wstring> archives;
  {
    DirectoryScan scan(folder);
    std::wstring name;
    while (scan.Next(&name)) {
      if (IsArchiveOf(name, fileName)) archives.push_back(name);
    }
  }
  for (const std::wstring& name : ArchivesToPrune(std::move(archives)))
    DeleteFileW((folder + name).c_str());
}
