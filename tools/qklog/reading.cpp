/*
 * Turns each reading step's failure into one report on stderr under the path and an exit code. A
 * dump, a log search or a whole-file read that fails costs kExitBadInput, except a search that
 * finds no log, which costs kExitNoMatch. ReportProblems reports a batch, one line per problem.
 */
#include "reading.h"

#include "command_line.h"
#include "readers/log/log_file_read.h"

int ReadDumpOrReport(const std::filesystem::path& path, DumpFile* file) {
  std::string problem;
  if (ReadDumpFile(path, file, &problem)) return kExitOk;
  ReportError(path.u8string(), problem);
  return kExitBadInput;
}

int FindLogOrReport(const std::string& path, const std::string& name, LogSource* source) {
  LogSourceProblem problem = FindLogSource(path, name, source);
  if (!problem) return kExitOk;
  ReportError(path, problem.reason);
  return problem.kind == LogSourceProblem::kNoLog ? kExitNoMatch : kExitBadInput;
}

int ReadLogFile(const std::filesystem::path& file, LogReader* reader) {
  std::string problem;
  if (ReadWholeLogFile(file, reader, &problem)) return kExitOk;
  ReportError(file.u8string(), problem);
  return kExitBadInput;
}

int ReportProblems(const ReadProblems& problems) {
  for (const ReadProblem& problem : problems) ReportError(problem.what, problem.reason);
  return problems.empty() ? kExitOk : kExitBadInput;
}
