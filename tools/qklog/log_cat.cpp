// qklog log cat: a log's archives and live file as UTF-8, entry by entry.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "command_line.h"
#include "commands.h"
#include "log_follow.h"
#include "log_json_lines.h"
#include "output.h"
#include "readers/log/log_filter.h"
#include "readers/log/log_folder.h"
#include "readers/log/log_reader.h"
#include "readers/pipeline/log_process_ids.h"
#include "reading.h"

namespace {

// The options described here are the same ones LogCatCommand passes to StartCommand. An option
// added to one needs adding to the other.
const char kUsage[] =
    "usage: qklog log cat [options] PATH...\n"
    "Prints a log (a live log file and its archives, or the log in a Log folder)\n"
    "as UTF-8, in time order: archives by their stamp, then the live file.\n"
    "Byte-order marks are dropped; the banner and memory status lines are kept;\n"
    "a record whose text holds line breaks stays one record.\n"
    "  --name FILE     the log to read in a folder holding several (e.g. Log.txt)\n"
    "  --thread N      records of thread N only\n"
    "  --since TIME    records at or after TIME (YYYY-MM-DD[ hh:mm[:ss[.mmm]]])\n"
    "  --until TIME    records up to TIME, its last field included\n"
    "  --grep TEXT     records whose text contains TEXT\n"
    "  --follow        keep reading the live file as it grows, across rotations\n"
    "  --json          one JSON object per entry and line: file, kind, time, thread,\n"
    "                  process, text (see docs/qklog.md)\n"
    "With a filter only matching records are printed (no banner or memory lines).\n"
    "Exit: 0 done, 1 no log or no matching record, 2 bad usage or unreadable input.\n";

// The pause between polls of the live file when a poll found nothing new.
constexpr int kFollowIntervalMs = 200;

namespace fs = std::filesystem;

}  // namespace

// Parses the filters, builds one reader shared by every path, and reads each path's files in time
// order. With --follow it never returns after reaching the live file.
int LogCatCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("log cat", args, {"--name", "--thread", "--since", "--until", "--grep"}, {"--follow", "--json"},
                    kUsage, &line, &exitCode)) {
    return exitCode;
  }
  if (line.positional.empty()) {
    ReportError("log cat", "no PATH given (see qklog log cat --help)");
    return kExitBadInput;
  }
  bool follow = line.Has("--follow");
  // FollowForever never returns, so any later path would never be read.
  if (follow && line.positional.size() != 1) {
    ReportError("log cat", "--follow takes exactly one PATH");
    return kExitBadInput;
  }

  LogFilter filter;
  if (line.Has("--thread")) {
    std::string text = line.Value("--thread");
    char* end = nullptr;
    // "12x" stops at 'x' and is refused, and so is empty text. Only a plain decimal number is
    // accepted.
    long long thread = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') {
      ReportError("log cat", "--thread needs a decimal thread id, not \"" + text + "\"");
      return kExitBadInput;
    }
    filter.thread = thread;
  }
  // Both bounds use the same parser. The conditional picks which filter field receives the result.
  for (const char* option : {"--since", "--until"}) {
    if (!line.Has(option)) continue;
    std::optional<std::string> bound = ParseTimeBound(line.Value(option));
    if (!bound) {
      ReportError("log cat", std::string(option) + " needs YYYY-MM-DD[ hh:mm[:ss[.mmm]]], not \"" +
                                 line.Value(option) + "\"");
      return kExitBadInput;
    }
    (std::string(option) == "--since" ? filter.since : filter.until) = *bound;
  }
  filter.grep = line.Value("--grep");

  const bool json = line.Has("--json");
  LogJsonLines jsonLines;
  std::string jsonLine;
  // Rebuilt for each path, so process numbering starts afresh for each log.
  std::unique_ptr<LogProcessIds> processIds;  // per log; JSON only

  uint64_t matched = 0;
  LogReader reader([&](const LogEntry& entry) {
    // Every entry counts towards the process's part of the log, shown or not.
    uint32_t processId = processIds ? processIds->Next(entry) : 0;
    if (!filter.Matches(entry)) return;
    // Counts only printed entries. The command returns kExitNoMatch when a filter is active and
    // this stays 0.
    ++matched;
    if (!json) {
      Print(entry.text);
      return;
    }
    jsonLine.clear();
    jsonLines.Append(entry, processId, &jsonLine);
    Print(jsonLine);
  });

  int status = kExitOk;
  for (const std::string& path : line.positional) {
    LogSource source;
    int found = FindLogOrReport(path, line.Value("--name"), &source);
    // A path that names no log is remembered as the worst status. The remaining paths are still
    // read.
    if (found != kExitOk) {
      status = std::max(status, found);
      continue;
    }
    if (json) {
      // The folder is taken from the first file's parent, with "." when that is empty.
      fs::path folder = source.files.empty() ? fs::path() : source.files.front().parent_path();
      std::string logName = source.logName;
      // Without a log name from the source, the name is derived from the first file's archive
      // name, or left empty.
      if (logName.empty() && !source.files.empty()) {
        logName = ArchiveLogName(source.files.front().filename().u8string()).value_or("");
      }
      processIds = std::make_unique<LogProcessIds>(folder.empty() ? fs::path(".") : folder, logName,
                                                   !source.logName.empty());
    }
    for (const auto& file : source.files) {
      if (json) jsonLines.StartFile(file.filename().u8string());
      // Only the live file is followed. Archives before it are read through ReadLogFile as usual.
      bool followThis = follow && file == source.live;
      if (followThis) {
        // Read without finishing: the last line may still be being written.
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
          ReportError(file.u8string(), "cannot read the file");
          return kExitBadInput;
        }
        // Flush emits the pending last entry so it prints now. FlushOutput makes the output
        // visible before the wait begins.
        reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        reader.Flush();
        FlushOutput();
        // Following starts at the end of what was just read. The first kHeadBytes are kept so that
        // a rotation can be recognised.
        LogFollower follower(file, &reader, bytes.size(),
                             bytes.substr(0, LogFollower::kHeadBytes));
        if (json) {
          follower.OnFileChange([&](const fs::path& next) { jsonLines.StartFile(next.filename().u8string()); });
        }
        // Never returns, so with --follow the lines after this call run only for files that are
        // not the live one.
        FollowForever(&follower, kFollowIntervalMs, [] { FlushOutput(); });
      }
      // Each file's status joins the worst so far, and the remaining files are still read.
      status = std::max(status, ReadLogFile(file, &reader));
    }
    // With --follow this is reached only when the path had no live file, since the followed branch
    // never returns.
    if (follow) {
      ReportError(path, "has no live file to follow");
      return kExitNoMatch;
    }
  }
  FlushOutput();
  // A read error takes precedence over "no match".
  if (status == kExitOk && filter.Active() && matched == 0) return kExitNoMatch;
  return status;
}
