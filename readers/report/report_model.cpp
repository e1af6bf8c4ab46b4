/*
 * Builds the report's model from one pass over a log's entries. BeginFile opens a file entry. Add
 * sorts each entry by kind: banners are held until the next record, memory lines are parsed and
 * timed, and records feed the stats, the flood, the file ranges and the per-thread figures. Finish
 * hands on a trailing banner. Add reads stats_.lastMs() and stats_.stats().last, so stats_.Add
 * must stay first in it. Per-thread and per-minute counters are reached through cached pointers
 * into std::map nodes.
 */
#include "report_model.h"

#include <cstdio>

#include "readers/log/log_folder.h"
#include "readers/log/log_reader.h"

namespace {

std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::vector<BannerLine> ParseBannerLines(const std::string& bannerText) {
  std::vector<BannerLine> lines;
  size_t at = 0;
  while (at < bannerText.size()) {
    size_t end = bannerText.find('\n', at);
    if (end == std::string::npos) end = bannerText.size();
    std::string line = Trimmed(bannerText.substr(at, end - at));
    at = end + 1;
    // Blank lines and lines starting with "---" are dropped before any name is looked for.
    if (line.empty() || line.compare(0, 3, "---") == 0) continue;
    size_t colon = line.find(':');
    // "LogFileImpl::GetDisplayCardInfo() Error ..." is no name and value.
    if (colon == std::string::npos || line.compare(colon, 2, "::") == 0 || line.find(' ') < colon) {
      // Such a line is kept whole with an empty name, as is one with no colon or with a space
      // before its colon.
      lines.emplace_back("", line);
    } else {
      // e.g. "Processor:  CPU" gives ("Processor", "CPU"), the value trimmed again after the
      // colon.
      lines.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
    }
  }
  return lines;
}

bool ParseMemoryLine(const std::string& text, MemorySample* sample) {
  long long values[4];
  char end = 0;
  // %c must read ')' right after " MB", so a line that is cut off or closed differently gives
  // false and leaves sample untouched.
  if (std::sscanf(text.c_str(), "Memory: Phys(%lld/%lld MB), PageFile(%lld/%lld MB%c", &values[0], &values[1],
                  &values[2], &values[3], &end) != 5 ||
      end != ')') {
    return false;
  }
  sample->physicalUsed = values[0];
  sample->physicalTotal = values[1];
  sample->pageFileUsed = values[2];
  sample->pageFileTotal = values[3];
  return true;
}

void LogReportModel::BeginFile(const std::string& fileName, uint64_t bytes) {
  ReportFile file;
  file.name = fileName;
  file.bytes = bytes;
  files_.push_back(file);
  // An archive name's first 19 characters are its stamp, kept as the rotation time.
  if (ArchiveLogName(fileName)) rotations_.push_back(fileName.substr(0, 19));
}

void LogReportModel::Add(const LogEntry& entry) {
  stats_.Add(entry);
  if (entry.kind == LogEntryKind::Banner) {
    // A newer banner replaces one still pending; whichever is pending goes to the next record.
    pendingBanner_ = ParseBannerLines(entry.text);
    bannerPending_ = true;
    return;
  }
  if (entry.kind == LogEntryKind::MemoryStatus) {
    MemorySample sample;
    // Once kReportMemorySamples are kept, later memory lines are not even parsed.
    if (memory_.size() < kReportMemorySamples && ParseMemoryLine(entry.text, &sample)) {
      sample.time = stats_.stats().last;
      // A memory line before any record has no time yet; it is counted here and gets the next
      // record's time below.
      if (sample.time.empty()) ++memoryAwaitingTime_;
      memory_.push_back(sample);
    }
    return;
  }
  if (entry.kind != LogEntryKind::Record) return;
  flood_.Add(entry);
  const std::string_view time = entry.Time();
  // Each waiting sample at the end gets this record's time: with two waiting among five samples,
  // indices 3 and 4.
  for (; memoryAwaitingTime_ > 0; --memoryAwaitingTime_)
    memory_[memory_.size() - memoryAwaitingTime_].time.assign(time);
  bool processStart = IsProcessStartRecord(entry);
  // A banner followed by an ordinary record still makes an entry, with processStart false; once
  // kReportStarts entries exist the banner is dropped, but the flag is still cleared below.
  if ((processStart || bannerPending_) && starts_.size() < kReportStarts) {
    starts_.push_back({std::string(time), processStart,
                       bannerPending_ ? std::move(pendingBanner_) : std::vector<BannerLine>()});
  }
  bannerPending_ = false;
  if (!files_.empty()) {
    ReportFile& file = files_.back();
    // The post-increment sets first only on the file's first record.
    if (file.records++ == 0) file.first.assign(time);
    file.last.assign(time);
  }
  // Records come in runs of one thread: the last one's figures are kept at hand.
  if (thread_ == nullptr || entry.thread != lastThread_) {
    thread_ = &threads_[entry.thread];
    lastThread_ = entry.thread;
  }
  ThreadFigures& thread = *thread_;
  const int64_t ms = stats_.lastMs();  // this record's, just counted
  // A silence is the time since this thread's previous record; the thread's first record only sets
  // first.
  if (thread.records > 0) {
    const int64_t silence = ms - thread.lastMs;
    if (silence > thread.longestSilenceMs) {
      thread.longestSilenceMs = silence;
      thread.silenceFrom = thread.last;
      thread.silenceTo.assign(time);
    }
  } else {
    thread.first.assign(time);
  }
  thread.last.assign(time);
  thread.lastMs = ms;
  ++thread.records;
  // e.g. ms 125000 is minute 2; the cached counter is reused while a thread's consecutive records
  // stay in one minute.
  const int64_t minute = ms / 60000;
  if (thread.minuteCount == nullptr || minute != thread.lastMinute) {
    thread.minuteCount = &thread.perMinute[minute];
    thread.lastMinute = minute;
  }
  ++*thread.minuteCount;
}

void LogReportModel::Finish() {
  // A banner at the very end has no following record, so it takes the last record time seen.
  if (bannerPending_ && starts_.size() < kReportStarts) {
    starts_.push_back({stats_.stats().last, false, std::move(pendingBanner_)});
    bannerPending_ = false;
  }
}
