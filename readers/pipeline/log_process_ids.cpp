#include "readers/pipeline/log_process_ids.h"

#include <system_error>

#include "format/log_names.h"
#include "readers/pipeline/dump_file.h"

namespace fs = std::filesystem;

namespace {

// The dumps of the folder whose name gives a start time, as far as they can
// be read; the others are passed over.
std::vector<FolderDump> ReadFolderDumps(const fs::path& folder) {
  std::vector<FolderDump> dumps;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || !IsDumpFileName(it->path())) continue;
    if (!ParseFaultDumpName(it->path().filename().u8string()).matches) continue;
    DumpFile file;
    std::string problem;  // such a dump names no process: passed over
    if (!ReadDumpFile(it->path(), &file, &problem) || file.ProcessId() == 0) continue;
    uint32_t faultThread = file.dump.exception ? file.dump.exception->threadId : 0;
    dumps.push_back({file.ProcessId(), file.name.startTime, DumpThreads(file.dump, faultThread)});
  }
  return dumps;
}

}  // namespace

uint32_t SiblingProcessId(const std::string& logName) {
  // The engine puts ".<pid>" in front of the extension: find that part and
  // ask the engine's own rule whether the name is a sibling of the rest.
  size_t extension = logName.rfind('.');
  if (extension == std::string::npos || extension == 0) return 0;
  size_t dot = logName.rfind('.', extension - 1);
  if (dot == std::string::npos || extension - dot - 1 > 10) return 0;
  uint64_t id = 0;
  for (size_t i = dot + 1; i < extension; ++i) {
    char c = logName[i];
    if (c < '0' || c > '9') return 0;
    id = id * 10 + static_cast<uint64_t>(c - '0');
  }
  if (id == 0 || id > 0xFFFFFFFFu) return 0;
  std::string base = logName.substr(0, dot) + logName.substr(extension);
  if (!IsSiblingOf(fs::u8path(logName).wstring(), fs::u8path(base).wstring())) return 0;
  return static_cast<uint32_t>(id);
}

LogProcessIds::LogProcessIds(const fs::path& folder, const std::string& logName, bool wholeLog)
    : named_(SiblingProcessId(logName)) {
  if (named_ == 0 && wholeLog) dumps_ = FindDumpProcesses(folder, logName, ReadFolderDumps(folder));
}

uint32_t LogProcessIds::Next(const LogEntry& entry) {
  if (named_ != 0) return named_;
  if (dumps_.empty()) return 0;
  // Other entries go with the record or banner before them.
  bool counted = entry.kind == LogEntryKind::Record || entry.kind == LogEntryKind::Banner;
  if (counted) ++counted_;
  if (counted_ == 0) return 0;
  size_t index = counted_ - 1;
  for (const DumpProcess& dump : dumps_) {
    if (index >= dump.segment.begin && index < dump.segment.end) return dump.processId;
  }
  return 0;
}
