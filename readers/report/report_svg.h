// The drawings of the report page, as inline SVG: the timeline of a log and
// its memory over time. Details show as SVG <title> tooltips, so the page
// needs no script. All text from the log is escaped.
#pragma once

#include <string>
#include <vector>

#include "report_faults.h"
#include "report_model.h"

// Threads drawn as bands of their own; the others share one band.
constexpr size_t kTimelineBands = 24;
// Columns a band is drawn in at most: minutes are grouped to stay within.
constexpr size_t kTimelineColumns = 300;

// Records per minute, one band per thread (most records first), with markers
// for process starts, rotations, the longest gaps and `faults` (those with a
// time), and the range of each file. Empty when the log has no record.
std::string TimelineSvg(const LogReportModel& log, const std::vector<const ReportFault*>& faults);

// Physical memory and page file in use over time, from the memory status
// lines. Empty when there is none.
std::string MemorySvg(const LogReportModel& log);
