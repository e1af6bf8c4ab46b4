// The one directory scan of the library: a FindFirstFileW / FindNextFileW
// search over a pattern the caller spells (the file layer lists
// "<folder>\*", the crash-reporter bridge searches "<folder>*.*").
#pragma once

#include <functional>

enum class FolderScanEnd {
  Complete,      // every entry was visited
  NothingFound,  // the search found no entry (ERROR_FILE_NOT_FOUND)
  NotStarted,    // the search could not start (no such folder, no access ...)
  CutShort,      // the search stopped with an error after some entries
};

// Calls `visit` with each entry's name and whether it is a folder, in the
// order the search returns them ("." and ".." included). The name is valid
// during the call only. A null pattern is NotStarted.
FolderScanEnd ScanFolder(const wchar_t* pattern,
                         const std::function<void(const wchar_t* name, bool isFolder)>& visit);
