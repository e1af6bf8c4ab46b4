/*
 * Turns a command-line path into the ordered files of one log. For a folder, ScanAndGroup lists it
 * and groups its files into logs, and one log is chosen by --name or by being the only one. For a
 * regular file, an archive is read alone, while a live file is preceded by the archives grouped
 * with it in its folder. Errors are reported on stderr and returned as exit codes. ReadLogFile
 * reads one file through the reader and maps failure to kExitBadInput.
 */
#include "log_source.h"

#include <system_error>

#include "command_line.h"
#include "readers/log/log_file_read.h"
#include "readers/log/log_folder.h"

namespace fs = std::filesystem;

namespace {

std::string LogNames(const std::vector<LogFiles>& logs) {
  std::string names;
  for (const LogFiles& log : logs) names += (names.empty() ? "" : ", ") + log.name;
  return names;
}

bool ScanAndGroup(const fs::path& folder, std::vector<LogFiles>* logs, std::string* error) {
  std::vector<LogFolderEntry> entries;
  if (!ScanLogFolder(folder, &entries, error)) return false;
  *logs = GroupLogFiles(folder, entries);
  return true;
}

}  // namespace

int FindLogSource(const std::string& path, const std::string& name, LogSource* source) {
  source->display = path;
  fs::path given = fs::u8path(path);
  std::error_code ec;
  fs::file_status status = fs::status(given, ec);
  // Because the status is taken with an error_code, a path whose status cannot be read is also
  // reported as missing.
  if (!fs::exists(status)) {
    ReportError(path, "no such file or folder");
    return kExitBadInput;
  }
  if (fs::is_directory(status)) {
    std::vector<LogFiles> logs;
    std::string error;
    if (!ScanAndGroup(given, &logs, &error)) {
      ReportError(path, "cannot list the folder: " + error);
      return kExitBadInput;
    }
    if (logs.empty()) {
      ReportError(path, "holds no log file (UTF-16 text beginning with FF FE)");
      return kExitNoMatch;
    }
    const LogFiles* log = nullptr;
    if (!name.empty()) {
      log = FindLog(logs, name);
      if (log == nullptr) {
        ReportError(path, "holds no log called " + name + " (logs: " + LogNames(logs) + ")");
        return kExitNoMatch;
      }
    } else if (logs.size() == 1) {
      log = &logs.front();
    } else {
      ReportError(path, "holds several logs (" + LogNames(logs) + "): pick one with --name");
      return kExitBadInput;
    }
    source->files = log->InTimeOrder();
    source->logName = log->name;
    // A log may have no live file; `live` then stays empty.
    source->live = log->live ? *log->live : fs::path();
    return kExitOk;
  }
  if (!fs::is_regular_file(status)) {
    ReportError(path, "not a regular file");
    return kExitBadInput;
  }
  std::string fileName = given.filename().u8string();
  if (!name.empty() && name != fileName) {
    ReportError(path, "--name picks a log in a folder; this is the file " + fileName);
    return kExitBadInput;
  }
  source->live = given;
  source->logName = fileName;
  // For a lone archive, `live` and `logName` are cleared, which marks the source as a single
  // archive rather than a whole log.
  if (ArchiveLogName(fileName)) {
    // One archive, asked for by name.
    source->files = {given};
    source->live.clear();
    source->logName.clear();
    return kExitOk;
  }
  std::vector<LogFiles> logs;
  std::string error;
  fs::path folder = given.parent_path();
  // A bare file name has an empty parent, so "." is scanned instead. If the scan fails, the file
  // is read alone under its own name.
  if (ScanAndGroup(folder.empty() ? fs::path(".") : folder, &logs, &error)) {
    if (const LogFiles* log = FindLog(logs, fileName)) {
      // Archives are joined to the folder as given, so a relative path stays relative; an empty
      // folder yields the bare archive name.
      for (const fs::path& archive : log->archives) source->files.push_back(folder / archive.filename());
      source->logName = log->name;
    }
  }
  source->files.push_back(given);
  return kExitOk;
}

int ReadLogFile(const fs::path& file, LogReader* reader, bool report) {
  std::string problem;
  if (ReadWholeLogFile(file, reader, &problem)) return kExitOk;
  // With `report` false the problem is dropped, but the exit code still says the read failed.
  if (report) ReportError(file.u8string(), problem);
  return kExitBadInput;
}
