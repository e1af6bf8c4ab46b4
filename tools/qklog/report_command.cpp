// qklog report: one HTML page about a Log folder (or one log): the machine,
// a timeline per log, memory over time, faults, what floods the log, threads.
#include <algorithm>
#include <fstream>
#include <memory>
#include <system_error>

#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "progress_line.h"
#include "readers/log/log_folder.h"
#include "readers/log/log_reader.h"
#include "readers/pipeline/collect_faults.h"
#include "readers/report/report_html.h"
#include "readers/report/report_model.h"
#include "reading.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: qklog report [-o FILE] PATH\n"
    "One self-contained HTML page about a Log folder (every log in it, pid siblings\n"
    "included, and its dumps and FaultReport.txt) or about one log file and its\n"
    "archives: the machine of each banner, a timeline per log (records per minute\n"
    "by thread; process starts, rotations, the longest gaps, faults; the range of\n"
    "each file), memory over time, the faults with the faulting thread's last\n"
    "records, the 20 most frequent texts (numbers masked) and a table per thread.\n"
    "The page loads nothing from elsewhere and needs no script.\n"
    "  -o FILE         write the page to FILE instead of standard output\n"
    "Exit: 0 done, 1 no log and no dump, 2 bad usage or unreadable input.\n";

// Folders from this size on show a progress line on a terminal.
constexpr uint64_t kLargeFolderBytes = uint64_t{64} << 20;

// Gives the size of one file, or 0 when the file cannot be sized, so a vanished or unreadable file
// adds nothing to the progress total instead of stopping the report.
uint64_t FileBytes(const fs::path& file) {
  std::error_code ec;
  uint64_t bytes = fs::file_size(file, ec);
  return ec ? 0 : bytes;
}

// One log to read: the model its entries feed and the files that hold them. The model is owned
// here and page.logs later points into it, so `logs` must outlive the rendering.
struct LogToRead {
  std::unique_ptr<LogReportModel> model;
  std::vector<fs::path> files;  // in time order
};

// Reads each file of a log once, in time order.
int ReadLog(const LogToRead& log, ProgressLine* progress, uint64_t* doneBytes) {
  // One reader serves every file of the log, and it hands each entry to this log's model as the
  // entry is read.
  LogReader reader([&log](const LogEntry& entry) { log.model->Add(entry); });
  int status = kExitOk;
  for (const fs::path& file : log.files) {
    uint64_t bytes = FileBytes(file);
    log.model->BeginFile(file.filename().u8string(), bytes);
    // The exit codes rise with severity (0 done, 1 no match, 2 bad input), so max keeps the worst.
    // A file that cannot be read marks the status, but the loop still goes on to the next file.
    status = std::max(status, ReadLogFile(file, &reader));
    *doneBytes += bytes;
    // Progress moves by whole files, only after each one is read.
    progress->Update(*doneBytes);
  }
  log.model->Finish();
  return status;
}

}  // namespace

// Works in three passes: find the logs (a folder's groups, or the one log a path names), read them
// all under one progress line, then gather faults from the folder and render the page. The status
// is the worst seen, but the page is still written when some input failed.
int ReportCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("report", args, {"-o"}, {}, kUsage, &line, &exitCode)) return exitCode;
  if (line.positional.size() != 1) {
    ReportError("report", "takes one PATH (see qklog report --help)");
    return kExitBadInput;
  }
  const std::string& path = line.positional[0];
  fs::path given = fs::u8path(path);
  std::error_code ec;
  ReportPage page;
  page.source = path;
  std::vector<LogToRead> logs;
  int status = kExitOk;
  fs::path folder;
  // A folder gives one log per group that GroupLogFiles forms. Any other path must name a log that
  // FindLogOrReport can resolve.
  if (fs::is_directory(given, ec)) {
    folder = given;
    std::vector<LogFolderEntry> entries;
    std::string error;
    if (!ScanLogFolder(given, &entries, &error)) {
      ReportError(path, "cannot list the folder: " + error);
      return kExitBadInput;
    }
    for (const LogFiles& log : GroupLogFiles(given, entries))
      logs.push_back({std::make_unique<LogReportModel>(log.name), log.InTimeOrder()});
  } else {
    LogSource source;
    int found = FindLogOrReport(path, "", &source);
    if (found != kExitOk) return found;
    // The log is named after its live file, or after its last listed file when there is no live
    // file. This name later selects which dumps stay on the page.
    std::string name = source.live.empty() ? source.files.back().filename().u8string()
                                           : source.live.filename().u8string();
    logs.push_back({std::make_unique<LogReportModel>(name), source.files});
    // Faults are collected from the folder that holds the file. A bare file name has an empty
    // parent, hence ".".
    folder = given.parent_path().empty() ? fs::path(".") : given.parent_path();
  }
  uint64_t totalBytes = 0;
  for (const LogToRead& log : logs)
    for (const fs::path& file : log.files) totalBytes += FileBytes(file);
  {
    ProgressLine progress("report", totalBytes, kLargeFolderBytes);
    uint64_t doneBytes = 0;
    for (const LogToRead& log : logs) status = std::max(status, ReadLog(log, &progress, &doneBytes));
  }
  ReadProblems problems;
  CollectFaults(folder, &page.faults, &problems);
  status = std::max(status, ReportProblems(problems));
  if (!fs::is_directory(given, ec)) {
    // A single log: only the dumps of its own process.
    auto& dumps = page.faults.dumps;
    // On this path `logs` holds exactly one entry, so front() is the log named above.
    const std::string& name = logs.front().model->name();
    dumps.erase(std::remove_if(dumps.begin(), dumps.end(),
                               [&name](const ReportFault& fault) { return fault.logName != name; }),
                dumps.end());
  }
  for (const LogToRead& log : logs) page.logs.push_back(log.model.get());
  // A folder with no logs still gets a page when it holds dumps; only the case where both are
  // empty is a no-match.
  if (page.logs.empty() && page.faults.dumps.empty()) {
    ReportError(path, "holds no log file (UTF-16 text beginning with FF FE) and no dump");
    return kExitNoMatch;
  }
  std::string html = RenderReportPage(page);
  if (line.Has("-o")) {
    // Binary mode keeps the page's bytes unchanged on Windows.
    std::ofstream out(fs::u8path(line.Value("-o")), std::ios::binary);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    out.close();
    // The stream is closed first, so a failure while flushing the last bytes also shows in this
    // check.
    if (!out) {
      ReportError(line.Value("-o"), "cannot write the page");
      return kExitBadInput;
    }
  } else {
    Print(html);
  }
  // Even after the page is written, the status can still be 1 or 2 because of logs or faults that
  // could not be read.
  return status;
}
