// Finding the files of one log from a command-line path, and reading them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "readers/log/log_reader.h"

struct LogSource {
  std::string display;                      // the path as given
  std::vector<std::filesystem::path> files;  // in time order
  std::filesystem::path live;               // the live file; empty for a lone archive
  // The log's name when `files` are all of it (its archives and live file);
  // empty for an archive read alone.
  std::string logName;
};

// A log file: that file, preceded by its archives in the same folder when it
// is a live file. A folder: the log called `name` in it, or its only log.
// Returns an exit code; on failure the reason is already on stderr.
int FindLogSource(const std::string& path, const std::string& name, LogSource* source);

// Reads one whole file through `reader`, 1 MiB at a time, and finishes it.
// Reports on stderr (unless `report` is false) when the file cannot be read or
// has problems (it is then still read as far as it goes) and returns
// kExitBadInput; else kExitOk.
int ReadLogFile(const std::filesystem::path& file, LogReader* reader, bool report = true);
