// Checks and reads the files named on a command line, reporting on stderr
// why one cannot be used (missing, a folder, unreadable, too large).
#pragma once

#include <cstdint>
#include <string>

// kExitOk when `path` names a regular file; otherwise reports and returns
// kExitBadInput.
int CheckInputFile(const std::string& path);

// The whole file, at most `limit` bytes (larger files are refused). "-" reads
// standard input. Returns an exit code, having reported any failure.
int ReadInputFile(const std::string& path, uint64_t limit, std::string* bytes);
