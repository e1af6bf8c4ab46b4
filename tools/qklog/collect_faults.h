// Gathers the faults of a log folder for `qklog report`: FaultReport.txt, and
// each dump read as the dump commands read it and joined with its log.
#pragma once

#include <filesystem>

#include "readers/report/report_faults.h"

// Returns an exit code: kExitOk, or kExitBadInput when a dump or a log could
// not be read whole (reported on stderr; the rest is still collected).
int CollectFaults(const std::filesystem::path& folder, ReportFaults* faults);
