// A file layer whose process dies at its N-th call: the deterministic form
// of a writer killed at any instruction. The N-th call does at most half its
// work (a write puts half its bytes on the disk; anything else does nothing)
// and fails; from then on nothing reaches the disk, and every file the dead
// writer had open is released, as the system does for a process that ended.
// The disk is left exactly as the dead writer left it.
#pragma once

#include <memory>
#include <vector>

#include "fileio/file_system.h"

namespace qktest {

class CrashFileSystem : public FileSystem {
 public:
  // `diesAt` 0: never dies.
  CrashFileSystem(FileSystem& base, long diesAt) : base_(base), diesAt_(diesAt) {}

  long calls = 0;  // calls so far, the deadly one included
  bool Dead() const { return dead_; }

  std::unique_ptr<File> Open(const LayerPath& path, const char* mode, FileShare share,
                             OpenError* error) override;
  bool Delete(const LayerPath& path) override;
  bool Rename(const LayerPath& from, const LayerPath& to) override;
  bool Exists(const LayerPath& path, bool* exists) override;
  bool ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) override;

  enum class Call { kGo, kDeadly, kDead };
  // Counts one call and tells what becomes of it. After a deadly call has
  // done its half, Die() releases the writer's files.
  Call Next();
  void Die();

  struct Held;

 private:
  bool Live();

  FileSystem& base_;
  long diesAt_;
  bool dead_ = false;
  std::vector<std::shared_ptr<Held>> held_;  // the files the writer has open
};

}  // namespace qktest
