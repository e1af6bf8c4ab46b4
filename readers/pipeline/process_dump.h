// One dump through the whole reading chain: its faulting thread (or every
// thread) walked with the modules' files and symbol stores at hand, its
// frames named from their debug information, and the log of its process
// joined. `dump show` reads a dump of a log folder this way, triage each dump
// of an upload; they differ only in where the dump's bytes and its log come
// from.
#pragma once

#include <filesystem>

#include "readers/dump/dump_analysis.h"
#include "readers/dump/module_files.h"
#include "readers/join/dump_log_join.h"
#include "readers/pipeline/dump_file.h"
#include "readers/pipeline/read_problem.h"

// Where the log of a dump's process is looked for, and what is kept of it:
// the dump's folder on disk (FolderLogJoin) or an upload (readers/triage).
class DumpLogSource {
 public:
  virtual ~DumpLogSource() = default;
  // Called once the dump is walked; what could not be read is added to *problems.
  virtual void Join(const DumpFile& file, const DumpAnalysis& analysis, ReadProblems* problems) = 0;
};

struct ProcessedDump {
  DumpAnalysis analysis;
  ReadProblems problems;  // logs that could not be read whole
};

// `modules`: the folders and stores the modules' files come from (kept by
// the caller, whose output names them). `allThreads`: every thread walked,
// not only the faulting one. `logs` may be null: no log is joined.
ProcessedDump ProcessDump(const DumpFile& file, ModuleFiles* modules, bool allThreads,
                          DumpLogSource* logs);

// The log beside a dump in its folder, by the rule of dump_log_join.h; joined
// only when the faulting thread was found.
class FolderLogJoin : public DumpLogSource {
 public:
  explicit FolderLogJoin(std::filesystem::path dumpPath) : dumpPath_(std::move(dumpPath)) {}
  void Join(const DumpFile& file, const DumpAnalysis& analysis, ReadProblems* problems) override;

  // Null when there was no faulting thread to join by.
  const FaultLogJoin* join() const { return tried_ ? &join_ : nullptr; }

 private:
  std::filesystem::path dumpPath_;
  bool tried_ = false;
  FaultLogJoin join_;
};
