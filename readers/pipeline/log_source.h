// Finding the files of one log from a command-line path, and reading them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct LogSource {
  std::string display;                      // the path as given
  std::vector<std::filesystem::path> files;  // in time order
  std::filesystem::path live;               // the live file; empty for a lone archive
  // The log's name when `files` are all of it (its archives and live file);
  // empty for an archive read alone.
  std::string logName;
};

// Why no log was found: the path cannot be used, or it holds no such log.
struct LogSourceProblem {
  enum Kind { kNone, kBadPath, kNoLog } kind = kNone;
  std::string reason;

  explicit operator bool() const { return kind != kNone; }
};

// A log file: that file, preceded by its archives in the same folder when it
// is a live file. A folder: the log called `name` in it, or its only log.
LogSourceProblem FindLogSource(const std::string& path, const std::string& name, LogSource* source);
