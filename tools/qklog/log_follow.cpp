#include "log_follow.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "readers/log/log_folder.h"

namespace fs = std::filesystem;

namespace {

// Bytes [from, to) of a file (to = npos: its end); false when it cannot be opened.
bool ReadRange(const fs::path& file, uint64_t from, uint64_t to, std::string* bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  uint64_t size = static_cast<uint64_t>(in.tellg());
  if (to > size) to = size;
  bytes->clear();
  if (from >= to) return true;
  bytes->resize(static_cast<size_t>(to - from));
  in.seekg(static_cast<std::streamoff>(from));
  in.read(&(*bytes)[0], static_cast<std::streamsize>(bytes->size()));
  bytes->resize(static_cast<size_t>(in.gcount()));
  return true;
}

uint64_t FileSize(const fs::path& file, bool* exists) {
  std::error_code ec;
  uint64_t size = fs::file_size(file, ec);
  *exists = !ec;
  return ec ? 0 : size;
}

}  // namespace

LogFollower::LogFollower(fs::path live, LogReader* reader, uint64_t offset, std::string head)
    : live_(std::move(live)), reader_(reader), offset_(offset), head_(std::move(head)) {}

bool LogFollower::Poll() {
  bool exists = false;
  uint64_t size = FileSize(live_, &exists);
  if (!exists) return false;  // between the deletion and the new file
  std::string head;
  if (!ReadRange(live_, 0, kHeadBytes, &head)) return false;
  size_t common = std::min(head.size(), head_.size());
  bool rotated = size < offset_ || head.compare(0, common, head_, 0, common) != 0;
  if (rotated) {
    DrainRotated();
    reader_->Finish();
    if (onFile_) onFile_(live_);
    offset_ = 0;
    head_.clear();
    return true;
  }
  if (size == offset_) {
    reader_->Flush();  // the last record is complete as far as anyone can tell
    return false;
  }
  std::string added;
  if (!ReadRange(live_, offset_, size, &added)) return false;
  reader_->Feed(reinterpret_cast<const uint8_t*>(added.data()), added.size());
  offset_ += added.size();
  if (head_.size() < kHeadBytes) head_ = head;
  return !added.empty();
}

bool LogFollower::DrainRotated() {
  // The newest archive holding the file we followed: an archive is a copy of
  // the whole file, possibly behind an earlier archive of the same second.
  std::vector<LogFolderEntry> entries;
  std::string error;
  fs::path folder = live_.parent_path();
  if (!ScanLogFolder(folder.empty() ? fs::path(".") : folder, &entries, &error)) return false;
  const std::vector<LogFiles> logs = GroupLogFiles(folder, entries);
  const LogFiles* log = FindLog(logs, live_.filename().u8string());
  if (log == nullptr || head_.empty()) return false;
  for (auto it = log->archives.rbegin(); it != log->archives.rend(); ++it) {
    std::string archive;
    if (!ReadRange(*it, 0, UINT64_MAX, &archive)) continue;
    size_t at = archive.rfind(head_);
    if (at == std::string::npos || at + offset_ > archive.size()) continue;
    size_t from = at + static_cast<size_t>(offset_);
    // An entry still pending from the live file is in the archive too.
    if (onFile_) onFile_(*it);
    reader_->Feed(reinterpret_cast<const uint8_t*>(archive.data()) + from, archive.size() - from);
    return true;
  }
  return false;
}

void FollowForever(LogFollower* follower, int intervalMs, void (*idle)()) {
  for (;;) {
    if (!follower->Poll()) {
      idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
  }
}
