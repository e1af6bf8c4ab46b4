// What `qklog triage` shows: the HTML page (one file that stands alone, no
// script, like qklog report's) and the text table for the terminal.
//
// The page's marks for tools that read it: the body has data-crashes,
// data-groups and data-problems; each group row data-signature, data-count,
// data-uploads, data-machines, data-first, data-last, data-editor-versions
// and data-qklog-versions (versions joined with ", ", "-" for none); each
// correlation row data-attribute and data-value; each problem data-upload.
#pragma once

#include <string>
#include <vector>

#include "readers/triage/crash_groups.h"

struct TriageProblem {
  std::string upload;
  std::string dump;  // empty: the whole upload
  std::string problem;
};

struct TriageSummary {
  std::vector<std::string> inboxes;  // as given
  uint64_t uploads = 0;               // read, and skipped
  uint64_t crashes = 0;
  std::vector<CrashGroup> groups;
  std::vector<TriageProblem> problems;
};

std::string RenderTriagePage(const TriageSummary& summary);
std::string RenderTriageTable(const TriageSummary& summary);

// "1.0.0.1 (2), 2.0.0.7 (1)"; "-" for crashes without a version.
std::string VersionList(const std::map<std::string, uint64_t>& versions, bool withCounts);
