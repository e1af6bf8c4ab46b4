// A file layer that passes every call to another one and fails the calls a
// test picks: the N-th call only, or every call from the N-th on, optionally
// only calls on the files a filter accepts. Calls are counted whatever the
// filter says, so N walks over one whole scenario.
//
// A failing write writes half its bytes first, a failing read reads half, a
// failing close still releases the file: partial effects are what real
// failures leave behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileio/file_system.h"

namespace qktest {

enum class FaultMode {
  kNone,
  kOnce,    // the N-th counted call fails, every other call works
  kFromN,   // every counted call from the N-th on fails
};

// One call as the observer sees it.
struct FaultCall {
  enum Kind { kOpen, kRead, kWrite, kFlush, kSeek, kTell, kSize, kTruncate, kClose,
              kDelete, kRename, kExists, kList } kind;
  const LayerPath& path;
  size_t count;   // bytes asked of a read or write
  bool failed;
  const char* mode;  // of an open, else null
};

class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& base) : base_(base) {}

  void Arm(FaultMode mode, long n) {
    mode_ = mode;
    failAt_ = n;
  }
  void Disarm() { mode_ = FaultMode::kNone; }

  long calls = 0;             // counted calls so far
  bool countDeletes = true;   // false: deletes are neither counted nor failed
  // Only files it accepts see failures (all files when empty).
  std::function<bool(const LayerPath&)> filter;
  std::function<void(const FaultCall&)> observer;

  std::unique_ptr<File> Open(const LayerPath& path, const char* mode, FileShare share,
                             OpenError* error) override;
  bool Delete(const LayerPath& path) override;
  bool Rename(const LayerPath& from, const LayerPath& to) override;
  bool Exists(const LayerPath& path, bool* exists) override;
  bool ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) override;

  // Counts one call on `path` and tells whether it fails.
  bool Fails(FaultCall::Kind kind, const LayerPath& path, size_t count = 0, const char* mode = nullptr);

 private:
  FileSystem& base_;
  FaultMode mode_ = FaultMode::kNone;
  long failAt_ = 0;
};

}  // namespace qktest
