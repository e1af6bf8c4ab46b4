// The page `qklog report` writes: one HTML file that stands alone (its styles
// and drawings inside it, no script, a Content-Security-Policy that lets it
// load nothing), with marks for tools that read it: each log's section has
// data-log (its name), data-records, data-files, data-rotations; each thread
// row data-thread and data-records; each flood row data-flood-count; each
// dump data-dump, data-exception and, when known, data-fault-thread.
#pragma once

#include <string>
#include <vector>

#include "report_faults.h"
#include "report_model.h"

struct ReportPage {
  std::string source;  // the path the report is of, as given
  std::vector<const LogReportModel*> logs;
  ReportFaults faults;
};

// Rows of the flood table.
constexpr size_t kReportFloodRows = 20;

std::string RenderReportPage(const ReportPage& page);
