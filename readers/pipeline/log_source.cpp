/*
 * Turns a command-line path into the files of one log in time order. A folder is scanned and
 * grouped into logs, and one is picked by --name or because it is the only one. A live file gets
 * the archives of its log from the same folder put before it. An archive named alone is read by
 * itself, with no live file and no log name. Failures come back as kBadPath or kNoLog with a
 * reason, and source->display is set in every case, before any check.
 */
#include "readers/pipeline/log_source.h"

#include <system_error>

#include "readers/log/log_folder.h"

namespace fs = std::filesystem;

namespace {

// Joins the names with ", " for messages: logs "A" and "B" give "A, B".
std::string LogNames(const std::vector<LogFiles>& logs) {
  std::string names;
  for (const LogFiles& log : logs) names += (names.empty() ? "" : ", ") + log.name;
  return names;
}

// Returns false only when the scan fails, with *error filled; a folder that holds no log is a
// success with *logs empty.
bool ScanAndGroup(const fs::path& folder, std::vector<LogFiles>* logs, std::string* error) {
  std::vector<LogFolderEntry> entries;
  if (!ScanLogFolder(folder, &entries, error)) return false;
  *logs = GroupLogFiles(folder, entries);
  return true;
}

}  // namespace

LogSourceProblem FindLogSource(const std::string& path, const std::string& name,
                               LogSource* source) {
  auto badPath = [](std::string reason) {
    return LogSourceProblem{LogSourceProblem::kBadPath, std::move(reason)};
  };
  auto noLog = [](std::string reason) {
    return LogSourceProblem{LogSourceProblem::kNoLog, std::move(reason)};
  };
  source->display = path;
  fs::path given = fs::u8path(path);
  std::error_code ec;
  // With an error_code a missing or unreadable path gives a status that fs::exists rejects, rather
  // than an exception.
  fs::file_status status = fs::status(given, ec);
  if (!fs::exists(status)) return badPath("no such file or folder");
  if (fs::is_directory(status)) {
    std::vector<LogFiles> logs;
    std::string error;
    if (!ScanAndGroup(given, &logs, &error)) return badPath("cannot list the folder: " + error);
    if (logs.empty()) return noLog("holds no log file (UTF-16 text beginning with FF FE)");
    const LogFiles* log = nullptr;
    if (!name.empty()) {
      log = FindLog(logs, name);
      if (log == nullptr)
        return noLog("holds no log called " + name + " (logs: " + LogNames(logs) + ")");
    } else if (logs.size() == 1) {
      log = &logs.front();
    } else {
      // Several logs and no --name: the choice is refused, not guessed.
      return badPath("holds several logs (" + LogNames(logs) + "): pick one with --name");
    }
    source->files = log->InTimeOrder();
    source->logName = log->name;
    source->live = log->live ? *log->live : fs::path();
    return {};
  }
  if (!fs::is_regular_file(status)) return badPath("not a regular file");
  std::string fileName = given.filename().u8string();
  if (!name.empty() && name != fileName)
    return badPath("--name picks a log in a folder; this is the file " + fileName);
  source->live = given;
  source->logName = fileName;
  if (ArchiveLogName(fileName)) {
    // One archive, asked for by name.
    source->files = {given};
    source->live.clear();
    source->logName.clear();
    return {};
  }
  std::vector<LogFiles> logs;
  std::string error;
  fs::path folder = given.parent_path();
  // A failed scan of the parent folder is not an error here: the file is still read, only without
  // its archives and under its own file name. A bare file name has an empty parent, so "." is
  // scanned.
  if (ScanAndGroup(folder.empty() ? fs::path(".") : folder, &logs, &error)) {
    if (const LogFiles* log = FindLog(logs, fileName)) {
      // Archives are rebuilt under the folder as given, so a relative path stays relative; with an
      // empty folder, folder / name is just the name.
      for (const fs::path& archive : log->archives) source->files.push_back(folder / archive.filename());
      source->logName = log->name;
    }
  }
  // The given file goes last, after its archives, which keeps time order.
  source->files.push_back(given);
  return {};
}
