/*
 * Runs one dump through the walk, the naming of its frames and, when a log source is given, the
 * join with its log, gathering unreadable logs as problems. FolderLogJoin joins by the faulting
 * thread's id and notes that it tried, so join() stays null when no faulting thread was found.
 */
#include "readers/pipeline/process_dump.h"

#include "readers/pipeline/frame_source_names.h"

ProcessedDump ProcessDump(const DumpFile& file, ModuleFiles* modules, bool allThreads,
                          DumpLogSource* logs) {
  ProcessedDump processed;
  processed.analysis = AnalyseDump(file.dump, modules, allThreads);
  AddSourceNames(&processed.analysis, modules);
  if (logs != nullptr) logs->Join(file, processed.analysis, &processed.problems);
  return processed;
}

void FolderLogJoin::Join(const DumpFile& file, const DumpAnalysis& analysis,
                         ReadProblems* problems) {
  // A negative index means no faulting thread: nothing to join by.
  if (analysis.crashingThread < 0) return;
  tried_ = true;
  const uint32_t thread = analysis.threads[static_cast<size_t>(analysis.crashingThread)].id;
  if (!JoinFaultLog(dumpPath_, file.dump, file.name.startTime, thread, &join_)) {
    for (const FaultLogJoin::UnreadLog& log : join_.unreadLogs)
      problems->push_back({log.file, log.reason});
  }
}
