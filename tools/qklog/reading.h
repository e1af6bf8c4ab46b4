// What the reading pipelines (readers/pipeline) answer, as qklog says it: each
// problem on stderr ("qklog: <what>: <reason>") and the exit code it costs.
#pragma once

#include <filesystem>
#include <string>

#include "readers/log/log_reader.h"
#include "readers/pipeline/dump_file.h"
#include "readers/pipeline/log_source.h"
#include "readers/pipeline/read_problem.h"

// kExitOk, or kExitBadInput (reported) when the dump cannot be read or is no
// minidump.
int ReadDumpOrReport(const std::filesystem::path& path, DumpFile* file);

// kExitOk; kExitNoMatch when the path holds no such log, kExitBadInput when
// it cannot be used (reported either way).
int FindLogOrReport(const std::string& path, const std::string& name, LogSource* source);

// Reads one whole file through `reader`, 1 MiB at a time, and finishes it.
// Reports on stderr when the file cannot be read or has problems (it is then
// still read as far as it goes) and returns kExitBadInput; else kExitOk.
int ReadLogFile(const std::filesystem::path& file, LogReader* reader);

// Reports every problem; kExitBadInput when there was one, else kExitOk.
int ReportProblems(const ReadProblems& problems);
