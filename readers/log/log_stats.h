// Figures about a log for support engineers: records per thread, the first
// and last record times, the longest gaps between records, and records per
// minute as a small text histogram. Rotations are counted by the caller from
// the archives it read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "readers/log/log_entry.h"

// Milliseconds from 1970-01-01 00:00:00.000 to a record time
// "YYYY-MM-DD hh:mm:ss.mmm", reading it as a calendar time without zone.
int64_t RecordTimeMs(std::string_view time);

struct LogGap {
  std::string from, to;  // the record times around the gap
  int64_t milliseconds;
};

struct LogStats {
  uint64_t records = 0;
  uint64_t banners = 0;
  uint64_t memoryLines = 0;
  std::map<int64_t, uint64_t> perThread;
  std::string first, last;            // record times, in file order
  std::vector<LogGap> longestGaps;    // longest first
  std::map<int64_t, uint64_t> perMinute;  // minutes since 1970 -> records
};

class LogStatsCollector {
 public:
  explicit LogStatsCollector(size_t gapsKept = 5) : gapsKept_(gapsKept) {}
  // Holds pointers into its own maps: moved (the nodes move along), not copied.
  LogStatsCollector(const LogStatsCollector&) = delete;
  LogStatsCollector& operator=(const LogStatsCollector&) = delete;
  LogStatsCollector(LogStatsCollector&&) = default;
  LogStatsCollector& operator=(LogStatsCollector&&) = default;
  void Add(const LogEntry& entry);
  const LogStats& stats() const { return stats_; }
  // The last record's time in milliseconds (RecordTimeMs); 0 before any.
  int64_t lastMs() const { return lastMs_; }

 private:
  size_t gapsKept_;
  LogStats stats_;
  int64_t lastMs_ = 0;
  // Map nodes stay where they are, so these stay valid as the maps grow.
  int64_t lastThread_ = 0, lastMinute_ = 0;
  uint64_t* threadCount_ = nullptr;
  uint64_t* minuteCount_ = nullptr;
};

// The records per minute as rows "YYYY-MM-DD hh:mm  <count> <bar>", from the
// first minute to the last, empty minutes included. Longer spans are shown in
// buckets of several minutes so that at most `maxRows` rows remain; bars are
// at most `barWidth` characters.
std::string RenderMinuteHistogram(const std::map<int64_t, uint64_t>& perMinute, size_t maxRows = 60,
                                  size_t barWidth = 50);

// "YYYY-MM-DD hh:mm" of a minute count since 1970.
std::string FormatMinute(int64_t minutes);
