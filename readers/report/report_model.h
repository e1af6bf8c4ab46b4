// What `qklog report` shows of one log (a live file and its archives, read
// once, in time order): the figures of `log stats`, the flood of masked
// texts, and what only the page draws: the machine of each banner, process
// starts, memory status lines over time, the time range of each file, and
// per thread its records per minute and its longest silence.
//
// Memory stays bounded for large folders: minutes are counted per thread
// (one counter per thread and minute with records), at most
// kReportMemorySamples memory status lines and kReportStarts starts and banners
// are kept (the first ones), and the flood collector has its own bound.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "readers/log/log_entry.h"
#include "readers/log/log_flood.h"
#include "readers/log/log_stats.h"

constexpr size_t kReportMemorySamples = 4096;
constexpr size_t kReportStarts = 256;

// One line of a banner as a name and a value ("Processor", "CPU"); lines
// without a "name:" (the adapter error lines) have an empty name.
using BannerLine = std::pair<std::string, std::string>;

// The name and value lines of a banner's text, header and footer left out.
std::vector<BannerLine> ParseBannerLines(const std::string& bannerText);

struct MemorySample {
  std::string time;  // the record time before the line (the one after when none)
  int64_t physicalUsed = 0, physicalTotal = 0, pageFileUsed = 0, pageFileTotal = 0;
};

// The figures of "Memory:\t\tPhys(u/t MB), PageFile(u/t MB)"; false when the
// line is not of that form.
bool ParseMemoryLine(const std::string& text, MemorySample* sample);

// A process start (its start record) or a banner (written at the top of every
// new file, so also after a rotation): whichever comes, they are one entry
// when the banner comes just before the start record.
struct ProcessStart {
  std::string time;                // the time of the record that follows
  bool processStart = false;       // that record is a process's start record
  std::vector<BannerLine> machine; // the banner before it; empty without one
};

struct ReportFile {
  std::string name;
  uint64_t bytes = 0;
  uint64_t records = 0;
  std::string first, last;  // record times; empty without records
};

struct ThreadFigures {
  uint64_t records = 0;
  std::string first, last;
  int64_t longestSilenceMs = 0;   // between two records of this thread
  std::string silenceFrom, silenceTo;
  std::map<int64_t, uint64_t> perMinute;  // minutes since 1970 -> records
  // For the collector: the last record's time and minute counter (map nodes
  // stay where they are as the map grows).
  int64_t lastMs = 0, lastMinute = 0;
  uint64_t* minuteCount = nullptr;
};

class LogReportModel {
 public:
  explicit LogReportModel(std::string name) : name_(std::move(name)) {}
  // Holds pointers into its own maps.
  LogReportModel(const LogReportModel&) = delete;
  LogReportModel& operator=(const LogReportModel&) = delete;

  // Before the entries of each file, in time order.
  void BeginFile(const std::string& fileName, uint64_t bytes);
  void Add(const LogEntry& entry);
  // After the last file: hands a banner not followed by a record to the starts.
  void Finish();

  const std::string& name() const { return name_; }
  const std::vector<ReportFile>& files() const { return files_; }
  const LogStats& stats() const { return stats_.stats(); }
  const FloodCollector& flood() const { return flood_; }
  const std::vector<ProcessStart>& starts() const { return starts_; }
  const std::vector<MemorySample>& memory() const { return memory_; }
  const std::map<int64_t, ThreadFigures>& threads() const { return threads_; }
  // Stamps of the archives read ("2024_03_05_14_07_09"), oldest first.
  const std::vector<std::string>& rotations() const { return rotations_; }

 private:
  std::string name_;
  std::vector<ReportFile> files_;
  LogStatsCollector stats_{5};
  FloodCollector flood_;
  std::vector<ProcessStart> starts_;
  std::vector<BannerLine> pendingBanner_;
  bool bannerPending_ = false;
  std::vector<MemorySample> memory_;
  size_t memoryAwaitingTime_ = 0;  // samples at the end of memory_ still without a time
  std::map<int64_t, ThreadFigures> threads_;
  int64_t lastThread_ = 0;
  ThreadFigures* thread_ = nullptr;  // threads_[lastThread_]
  std::vector<std::string> rotations_;
};
