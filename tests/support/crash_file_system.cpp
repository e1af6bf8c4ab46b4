/*
 * Simulates a writer dying at its diesAt-th file call. Every layer call and every CrashFile call
 * goes through Next, which counts it and answers kGo, kDeadly once at the threshold, or kDead
 * afterwards. CrashFiles share their Held with the layer's list, so Die releasing the files there
 * leaves each CrashFile with a null file.
 */
#include "support/crash_file_system.h"

namespace qktest {

// A file of the writer; released by the writer, or by its death.
struct CrashFileSystem::Held {
  std::unique_ptr<File> file;
};

namespace {

using Call = CrashFileSystem::Call;

class CrashFile : public File {
 public:
  CrashFile(CrashFileSystem& owner, std::shared_ptr<CrashFileSystem::Held> held)
      : owner_(owner), held_(std::move(held)) {}
  ~CrashFile() override { Close(); }

  size_t Read(void* buffer, size_t count) override {
    return Go() ? held_->file->Read(buffer, count) : 0;
  }
  bool Write(const void* buffer, size_t count) override {
    Call call = owner_.Next();
    // After this file's own Close the held file is null, so a later write fails without reaching
    // the disk.
    if (call == Call::kGo && held_->file) return held_->file->Write(buffer, count);
    if (call == Call::kDeadly) {
      // Half of the deadly write reaches the disk before the writer dies.
      if (held_->file) held_->file->Write(buffer, count / 2);
      owner_.Die();
    }
    return false;
  }
  bool Flush() override { return Go() && held_->file->Flush(); }
  bool Seek(int64_t offset, int origin) override { return Go() && held_->file->Seek(offset, origin); }
  int64_t Tell() override { return Go() ? held_->file->Tell() : -1; }
  int64_t Size() override { return Go() ? held_->file->Size() : -1; }
  bool Truncate(uint64_t size) override { return Go() && held_->file->Truncate(size); }
  bool Close() override {
    // The destructor's repeat Close returns here without calling Next, so dropping a closed file
    // does not move the count.
    if (closed_) return false;
    closed_ = true;
    if (!Go()) return false;
    bool closed = held_->file->Close();
    // Emptying the shared Held also empties the layer's entry, so Die skips a file already closed.
    held_->file.reset();
    return closed;
  }

 private:
  // Counts the call; true when it may go ahead on a file still held.
  bool Go() {
    Call call = owner_.Next();
    if (call == Call::kDeadly) owner_.Die();
    return call == Call::kGo && held_->file != nullptr;
  }

  CrashFileSystem& owner_;
  std::shared_ptr<CrashFileSystem::Held> held_;
  bool closed_ = false;
};

}  // namespace

Call CrashFileSystem::Next() {
  if (dead_) return Call::kDead;
  ++calls;
  // With diesAt 3, calls 1 and 2 go ahead, call 3 is deadly with calls at 3, and later calls are
  // kDead and not counted.
  if (diesAt_ != 0 && calls >= diesAt_) {
    dead_ = true;
    return Call::kDeadly;
  }
  return Call::kGo;
}

void CrashFileSystem::Die() {
  dead_ = true;
  for (auto& held : held_) held->file.reset();
  held_.clear();
}

bool CrashFileSystem::Live() {
  Call call = Next();
  if (call == Call::kDeadly) Die();
  return call == Call::kGo;
}

std::unique_ptr<File> CrashFileSystem::Open(const LayerPath& path, const char* mode,
                                            FileShare share, OpenError* error) {
  // Preset so every early failure, a dead layer included, reports kFailed; base_.Open overwrites
  // it when it runs.
  if (error != nullptr) *error = OpenError::kFailed;
  if (!Live()) return nullptr;
  auto held = std::make_shared<Held>();
  held->file = base_.Open(path, mode, share, error);
  if (!held->file) return nullptr;
  held_.push_back(held);
  return std::unique_ptr<File>(new CrashFile(*this, held));
}

bool CrashFileSystem::Delete(const LayerPath& path) { return Live() && base_.Delete(path); }

bool CrashFileSystem::Rename(const LayerPath& from, const LayerPath& to) {
  return Live() && base_.Rename(from, to);
}

bool CrashFileSystem::Exists(const LayerPath& path, bool* exists) {
  return Live() && base_.Exists(path, exists);
}

bool CrashFileSystem::ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) {
  return Live() && base_.ListFolder(folder, entries);
}

}  // namespace qktest
