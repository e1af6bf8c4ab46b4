// Gathers the faults of a log folder for `qklog report`: FaultReport.txt, and
// each dump read as the dump commands read it and joined with its log.
#pragma once

#include <filesystem>

#include "readers/pipeline/read_problem.h"
#include "readers/report/report_faults.h"

// Adds to *problems each dump or log that could not be read whole, in the
// order met; the rest is still collected.
void CollectFaults(const std::filesystem::path& folder, ReportFaults* faults,
                   ReadProblems* problems);
