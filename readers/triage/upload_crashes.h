// The crashes of one upload for `qklog triage`: every dump in it (at any
// depth), each through the dump pipeline (process_dump.h): its faulting
// thread walked, named and signed, and joined to the log of its process in the dump's own folder
// (by the rule of dump_log_join.h) for the machine facts of the banner and the faulting thread's
// last records. The upload's files are streamed: a log is never held whole, a dump only while it is
// read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "readers/triage/crash_record.h"
#include "readers/triage/signature_rules.h"
#include "readers/triage/triage_page.h"

// Dumps larger than this are skipped (full-memory dumps: not what the
// exception filter writes).
constexpr uint64_t kTriageMaxDumpBytes = uint64_t{64} << 20;

struct UploadCrashes {
  std::vector<CrashRecord> crashes;     // in the order of the dumps' paths
  std::vector<TriageProblem> problems;  // the upload, or dumps in it, skipped
  uint64_t bytesRead = 0;               // of dumps and logs
};

// `name`: how the upload is shown (its path as found in the inbox).
// `moduleFolders` and `symbolStores`: where the modules' files are found;
// `rules`: what the signatures are made by. Thread-safe: each call has its
// own readers, and the rules are only read.
UploadCrashes ReadUploadCrashes(const std::filesystem::path& upload, const std::string& name,
                                const std::vector<std::filesystem::path>& moduleFolders,
                                const std::vector<std::filesystem::path>& symbolStores,
                                const SignatureRules& rules = SignatureRules::BuiltIn());
