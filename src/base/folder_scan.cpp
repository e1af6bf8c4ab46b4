/*
 * Runs one FindFirstFileW/FindNextFileW search and reports which of four ways it ended.
 * FindFirstFileW already returns the first entry, so the do-while visits that entry before asking
 * for the next.
 */
#include "base/folder_scan.h"

#include <windows.h>

FolderScanEnd ScanFolder(const wchar_t* pattern,
                         const std::function<void(const wchar_t* name, bool isFolder)>& visit) {
  if (pattern == nullptr) return FolderScanEnd::NotStarted;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? FolderScanEnd::NothingFound
                                                  : FolderScanEnd::NotStarted;
  do {
    visit(entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileW(search, &entry));
  // FindNextFileW returns false with ERROR_NO_MORE_FILES only after the last entry; any other
  // error leaves entries unvisited.
  bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete ? FolderScanEnd::Complete : FolderScanEnd::CutShort;
}
