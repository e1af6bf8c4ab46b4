// Which files of a log folder make up which log. A log is its live file
// (e.g. "Log.txt") and its archives, named "YYYY_MM_DD_hh_mm_ss_" followed by
// the live file's name. Folders hold other things too (several logs, crash
// dumps, files of other processes), so only files that begin like a log
// count: live files must begin with the byte-order mark FF FE; archives may
// also be empty (the engine makes an empty one when it archives a log that
// did not exist yet).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "format/log_names.h"

struct LogFiles {
  std::string name;                             // the live file's name (UTF-8)
  std::vector<std::filesystem::path> archives;  // oldest first, by time stamp
  std::optional<std::filesystem::path> live;    // the live file, when it exists

  // Archives by their stamp, then the live file.
  std::vector<std::filesystem::path> InTimeOrder() const;
};

struct LogFolderEntry {
  std::string name;  // file name, UTF-8
  bool isEmpty;      // zero bytes
  bool startsLikeLog;  // its first two bytes are FF FE
};

// Groups the entries of one folder into logs, sorted by name. `folder` is
// only prefixed to the paths.
std::vector<LogFiles> GroupLogFiles(const std::filesystem::path& folder,
                                    const std::vector<LogFolderEntry>& entries);

// The regular files of `folder` with what GroupLogFiles needs to know. False
// (with *error set) when the folder cannot be listed.
bool ScanLogFolder(const std::filesystem::path& folder, std::vector<LogFolderEntry>* entries,
                   std::string* error);

// The log of `logs` called `name`: an exact match, or else the only one that
// matches ignoring ASCII case. Null when there is none.
const LogFiles* FindLog(const std::vector<LogFiles>& logs, const std::string& name);
