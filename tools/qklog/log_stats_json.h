// The JSON form of `qklog log stats`: the figures of the text form, one
// document. Fields (times are the log's local times in ISO 8601 with
// milliseconds and no zone, "2024-03-05T14:07:08.000"; null when the log
// holds no record):
//   files          number of files read (archives and the live file)
//   records, banners, memory_lines
//   first, last    the first and last record times, in file order
//   rotations      the archives' stamps, oldest first ("2024_03_05_14_07_08")
//   threads        [{thread, records}], by thread id
//   longest_gaps   [{milliseconds, from, to}], longest first
//   per_minute     [{minute "2024-03-05T14:07", records}], minutes with records
//   flood          [{text, count, first, last, threads [ids], more_threads}]:
//                  the most frequent masked record texts (log/log_flood.h)
//   flood_texts_dropped  distinct texts dropped to bound memory (0: exact)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/log/log_flood.h"
#include "readers/log/log_stats.h"

// The record time "YYYY-MM-DD hh:mm:ss.mmm" as "YYYY-MM-DDThh:mm:ss.mmm"
// (also for a minute "YYYY-MM-DD hh:mm").
std::string IsoTime(std::string_view recordTime);

struct LogStatsFigures {
  size_t files = 0;
  std::vector<std::string> rotations;
  LogStats stats;
  std::vector<FloodText> flood;
  uint64_t floodDropped = 0;
};

// The whole document, ending in a line end.
std::string RenderLogStatsJson(const LogStatsFigures& figures);
