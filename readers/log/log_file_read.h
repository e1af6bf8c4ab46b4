// Reading one whole log file through a LogReader, for every reader of a log
// folder (the commands of qklog, the join of a dump with its log).
#pragma once

#include <filesystem>
#include <string>

#include "readers/log/log_reader.h"

// Feeds the file to `reader`, 1 MiB at a time, and finishes it. Returns false
// with *problem set ("cannot open the file", "read error", or what the reader
// found) when the file cannot be read or has problems; it is then still read
// as far as it goes.
bool ReadWholeLogFile(const std::filesystem::path& file, LogReader* reader, std::string* problem);
