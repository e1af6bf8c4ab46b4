// Following a live log as it grows, across rotations: when the engine moves
// the file to an archive and starts it anew, the records written between the
// last look and the rotation are read from that archive, then the new file is
// read from its start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "readers/log/log_reader.h"

class LogFollower {
 public:
  // `live` has been read up to `offset` through `reader` (not finished).
  LogFollower(std::filesystem::path live, LogReader* reader, uint64_t offset, std::string head);

  // Called with the file the reader is given bytes of next, when that changes:
  // an archive after a rotation, then the live file again.
  void OnFileChange(std::function<void(const std::filesystem::path&)> callback) { onFile_ = std::move(callback); }

  // One look at the file: reads what was added, or handles a rotation.
  // Returns whether anything new was read.
  bool Poll();

  // The first bytes a file had when it was read (to recognise it again).
  static constexpr size_t kHeadBytes = 4096;

 private:
  bool DrainRotated();

  std::filesystem::path live_;
  LogReader* reader_;
  uint64_t offset_;
  std::string head_;  // the first bytes of the file being followed
  std::function<void(const std::filesystem::path&)> onFile_;
};

// Runs LogFollower::Poll every `intervalMs` until the process is stopped.
[[noreturn]] void FollowForever(LogFollower* follower, int intervalMs, void (*idle)());
