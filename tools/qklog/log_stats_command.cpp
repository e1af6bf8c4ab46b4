// qklog log stats: figures about a log and its archives.
#include <algorithm>
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "log_stats_json.h"
#include "output.h"
#include "readers/log/log_flood.h"
#include "readers/log/log_folder.h"
#include "readers/log/log_reader.h"
#include "readers/log/log_stats.h"
#include "reading.h"

namespace {

// Printed for --help.
const char kUsage[] =
    "usage: qklog log stats [--name FILE] [--json] PATH\n"
    "For a log (a live log file with its archives, or the log in a Log folder):\n"
    "records per thread, the first and last record times, the rotations (one\n"
    "archive each; archives of one second are joined into one file), the longest\n"
    "gaps between records, records per minute as a text histogram, and the 20\n"
    "most frequent record texts with their numbers masked (\"#\": runs of decimal\n"
    "digits, words of hex digits holding a decimal digit, and 0x numbers), each\n"
    "with its count, first and last time and threads.\n"
    "  --json          the same figures as one JSON document\n"
    "Exit: 0 done, 1 no log or no record, 2 bad usage or unreadable input.\n";

// The number of most frequent texts taken from the flood collector and listed.
constexpr size_t kFloodShown = 20;

// Under a minute, only seconds with milliseconds are shown. Otherwise whole minutes come first, so
// 125500 ms becomes "2 min 5.500 s".
std::string Duration(int64_t ms) {
  char text[64];
  if (ms < 60000) {
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000);
  } else {
    std::snprintf(text, sizeof text, "%lld min %.3f s", static_cast<long long>(ms / 60000),
                  static_cast<double>(ms % 60000) / 1000);
  }
  return text;
}

// "  <count>  <first> .. <last>  [threads]  <text>", the text's further lines
// indented under it.
std::string FloodLine(const FloodText& flood) {
  std::string threads;
  for (int64_t thread : flood.threads) threads += (threads.empty() ? "" : ",") + std::to_string(thread);
  if (flood.moreThreads) threads += ",...";
  std::string text = "  " + std::to_string(flood.count) + "  " + flood.first + " .. " + flood.last + "  [" +
                     threads + "]  ";
  for (char c : flood.text) {
    text += c;
    // Each further line of a text is indented by six spaces so it reads under the first.
    if (c == '\n') text += "      ";
  }
  return text + "\n";
}

}  // namespace

int LogStatsCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  // When StartCommand returns false (help shown or bad options), the command ends with the exit
  // code it set.
  if (!StartCommand("log stats", args, {"--name"}, {"--json"}, kUsage, &line, &exitCode)) return exitCode;
  if (line.positional.size() != 1) {
    ReportError("log stats", "takes one PATH (see qklog log stats --help)");
    return kExitBadInput;
  }
  LogSource source;
  int status = FindLogOrReport(line.positional[0], line.Value("--name"), &source);
  if (status != kExitOk) return status;

  LogStatsCollector collector;
  FloodCollector flood;
  // One reader is shared by every file, so both collectors see the entries of archives and the
  // live file in sequence.
  LogReader reader([&collector, &flood](const LogEntry& entry) {
    collector.Add(entry);
    flood.Add(entry);
  });
  LogStatsFigures figures;
  figures.files = source.files.size();
  std::vector<std::string>& rotations = figures.rotations;
  for (const auto& file : source.files) {
    // max keeps the worst exit code over all files; an unreadable file does not stop the others
    // from being read.
    status = std::max(status, ReadLogFile(file, &reader));
    std::string name = file.filename().u8string();
    // The first 19 characters of an archive's name are taken as its stamp; only archive names
    // count as rotations.
    if (ArchiveLogName(name)) rotations.push_back(name.substr(0, 19));
  }
  figures.stats = collector.stats();
  figures.flood = flood.Top(kFloodShown);
  figures.floodDropped = flood.dropped();
  const LogStats& stats = figures.stats;
  if (line.Has("--json")) {
    Print(RenderLogStatsJson(figures));
    // A log with no records gives exit code 1 only when nothing worse happened.
    if (status == kExitOk && stats.records == 0) return kExitNoMatch;
    return status;
  }
  std::string text;
  text += "files: " + std::to_string(source.files.size()) + "\n";
  text += "records: " + std::to_string(stats.records) + "\n";
  text += "banners: " + std::to_string(stats.banners) + ", memory status lines: " +
          std::to_string(stats.memoryLines) + "\n";
  if (stats.records > 0) {
    text += "first record: " + stats.first + "\n";
    text += "last record:  " + stats.last + "\n";
  }
  text += "rotations: " + std::to_string(rotations.size()) + "\n";
  for (const std::string& stamp : rotations) text += "  archive " + stamp + "\n";
  text += "records per thread:\n";
  for (const auto& [thread, count] : stats.perThread) {
    text += "  [" + std::to_string(thread) + "] " + std::to_string(count) + "\n";
  }
  if (!stats.longestGaps.empty()) {
    text += "longest gaps:\n";
    for (const LogGap& gap : stats.longestGaps) {
      text += "  " + Duration(gap.milliseconds) + "  " + gap.from + " -> " + gap.to + "\n";
    }
  }
  if (stats.records > 0) {
    text += "records per minute:\n";
    text += RenderMinuteHistogram(stats.perMinute);
  }
  if (!figures.flood.empty()) {
    text += "most frequent texts";
    // A nonzero drop count warns that the listed counts may be too low.
    if (figures.floodDropped > 0) text += " (counts may be low: " + std::to_string(figures.floodDropped) + " rarer texts dropped)";
    text += ":\n";
    for (const FloodText& flood : figures.flood) text += FloodLine(flood);
  }
  Print(text);
  if (status == kExitOk && stats.records == 0) return kExitNoMatch;
  return status;
}
