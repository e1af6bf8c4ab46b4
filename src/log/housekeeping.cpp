#include "log/housekeeping.h"

#include <windows.h>

#include <ctime>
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

std::wstring DateText(int daysBack) {
  __time64_t moment = _time64(nullptr);
  if (moment == -1) return std::wstring();
  moment -= static_cast<__time64_t>(daysBack) * 24 * 60 * 60;
  struct tm local;
  if (_localtime64_s(&local, &moment) != 0) return std::wstring();
  return FormatDateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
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
