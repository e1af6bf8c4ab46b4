/*
 * Wraps a base layer so chosen calls fail. Every layer call and every FaultFile call first asks
 * Fails, which counts the call, applies the filter and armed mode, and tells the observer. Only
 * then is the call passed on, shortened or refused. Each FaultFile keeps the path it was opened
 * with, so the filter and observer see it on every later call.
 */
#include "support/fault_file_system.h"

namespace qktest {

namespace {

class FaultFile : public File {
 public:
  FaultFile(FaultFileSystem& owner, std::unique_ptr<File> base, LayerPath path)
      : owner_(owner), base_(std::move(base)), path_(std::move(path)) {}

  size_t Read(void* buffer, size_t count) override {
    bool fail = owner_.Fails(FaultCall::kRead, path_, count);
    // A failing read still runs but asks for half: 7 bytes requested reads at most 3, and the
    // short count is the only sign.
    return base_->Read(buffer, fail ? count / 2 : count);
  }
  bool Write(const void* buffer, size_t count) override {
    bool fail = owner_.Fails(FaultCall::kWrite, path_, count);
    bool wrote = base_->Write(buffer, fail ? count / 2 : count);
    // The half write stays in the base file even though the call reports failure.
    return wrote && !fail;
  }
  bool Flush() override { return !owner_.Fails(FaultCall::kFlush, path_) && base_->Flush(); }
  bool Seek(int64_t offset, int origin) override {
    return !owner_.Fails(FaultCall::kSeek, path_) && base_->Seek(offset, origin);
  }
  int64_t Tell() override { return owner_.Fails(FaultCall::kTell, path_) ? -1 : base_->Tell(); }
  int64_t Size() override { return owner_.Fails(FaultCall::kSize, path_) ? -1 : base_->Size(); }
  bool Truncate(uint64_t size) override {
    return !owner_.Fails(FaultCall::kTruncate, path_) && base_->Truncate(size);
  }
  bool Close() override {
    bool fail = owner_.Fails(FaultCall::kClose, path_);
    bool closed = base_->Close();
    return closed && !fail;
  }

 private:
  FaultFileSystem& owner_;
  std::unique_ptr<File> base_;
  LayerPath path_;
};

}  // namespace

bool FaultFileSystem::Fails(FaultCall::Kind kind, const LayerPath& path, size_t count,
                            const char* mode) {
  ++calls;
  // Armed kOnce at 5, only the fifth counted call can fail; if the filter rejects that call's
  // path, no call fails at all.
  bool accepted = !filter || filter(path);
  bool fail = accepted && ((mode_ == FaultMode::kOnce && calls == failAt_) ||
                           (mode_ == FaultMode::kFromN && calls >= failAt_));
  if (observer) observer(FaultCall{kind, path, count, fail, mode});
  return fail;
}

std::unique_ptr<File> FaultFileSystem::Open(const LayerPath& path, const char* mode, FileShare share,
                                            OpenError* error) {
  if (Fails(FaultCall::kOpen, path, 0, mode)) {
    if (error != nullptr) *error = OpenError::kFailed;
    return nullptr;
  }
  std::unique_ptr<File> file = base_.Open(path, mode, share, error);
  if (!file) return nullptr;
  return std::unique_ptr<File>(new FaultFile(*this, std::move(file), path));
}

bool FaultFileSystem::Delete(const LayerPath& path) {
  // With countDeletes false the check is skipped entirely, so deletes neither advance calls nor
  // reach the observer.
  if (countDeletes && Fails(FaultCall::kDelete, path)) return false;
  return base_.Delete(path);
}

bool FaultFileSystem::Rename(const LayerPath& from, const LayerPath& to) {
  // A rename is counted and filtered by its source path only.
  return !Fails(FaultCall::kRename, from) && base_.Rename(from, to);
}

bool FaultFileSystem::Exists(const LayerPath& path, bool* exists) {
  return !Fails(FaultCall::kExists, path) && base_.Exists(path, exists);
}

bool FaultFileSystem::ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) {
  return !Fails(FaultCall::kList, folder) && base_.ListFolder(folder, entries);
}

}  // namespace qktest
