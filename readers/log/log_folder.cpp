/*
 * Lists a folder's regular files, noting whether each is empty and starts like a log. It groups
 * them into logs by live name, with archives sorted oldest first. ScanLogFolder's entries feed
 * GroupLogFiles, and FindLog looks a name up in the result.
 */
#include "readers/log/log_folder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

namespace {

// Only ASCII letters are folded; every other byte stays as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::vector<std::filesystem::path> LogFiles::InTimeOrder() const {
  std::vector<std::filesystem::path> files = archives;
  // Archives come first and the live file last, in the order the log was written.
  if (live) files.push_back(*live);
  return files;
}

std::vector<LogFiles> GroupLogFiles(const std::filesystem::path& folder,
                                    const std::vector<LogFolderEntry>& entries) {
  std::map<std::string, LogFiles> logs;
  std::map<std::string, std::vector<std::string>> archiveNames;
  for (const LogFolderEntry& entry : entries) {
    std::optional<std::string> archiveOf = ArchiveLogName(entry.name);
    if (archiveOf) {
      // A non-empty archive that does not start like a log is skipped; an empty one is kept.
      if (!entry.isEmpty && !entry.startsLikeLog) continue;
      archiveNames[*archiveOf].push_back(entry.name);
      // An archive creates its log even with no live file, whose live then stays unset.
      logs[*archiveOf].name = *archiveOf;
    } else if (entry.startsLikeLog) {
      LogFiles& log = logs[entry.name];
      log.name = entry.name;
      log.live = folder / std::filesystem::u8path(entry.name);
    }
  }
  std::vector<LogFiles> result;
  // std::map yields the logs in byte order of their names.
  for (auto& [name, log] : logs) {
    std::vector<std::string>& names = archiveNames[name];
    // The stamps have fixed width: byte order is time order.
    std::sort(names.begin(), names.end());
    for (const std::string& archive : names) log.archives.push_back(folder / std::filesystem::u8path(archive));
    result.push_back(std::move(log));
  }
  return result;
}

bool ScanLogFolder(const std::filesystem::path& folder, std::vector<LogFolderEntry>* entries,
                   std::string* error) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read is treated as not regular and skipped.
    if (!it->is_regular_file(typeError)) continue;
    LogFolderEntry entry;
    entry.name = it->path().filename().u8string();
    uintmax_t size = it->file_size(typeError);
    // When the size cannot be read, the file is not taken as empty.
    entry.isEmpty = !typeError && size == 0;
    char mark[2] = {0, 0};
    std::ifstream file(it->path(), std::ios::binary);
    // A file that cannot be opened, or has fewer than two bytes, does not start like a log.
    entry.startsLikeLog = file.read(mark, 2) && mark[0] == '\xFF' && mark[1] == '\xFE';
    entries->push_back(std::move(entry));
  }
  // An error while advancing is reported after the loop; the entries gathered so far stay in
  // *entries.
  if (ec) {
    *error = ec.message();
    return false;
  }
  return true;
}

const LogFiles* FindLog(const std::vector<LogFiles>& logs, const std::string& name) {
  for (const LogFiles& log : logs) {
    // An exact match wins. Otherwise one case-insensitive match is returned, and two or more give
    // nullptr.
    if (log.name == name) return &log;
  }
  const LogFiles* found = nullptr;
  for (const LogFiles& log : logs) {
    if (!EqualsIgnoringCase(log.name, name)) continue;
    if (found != nullptr) return nullptr;
    found = &log;
  }
  return found;
}
