/*
 * Wraps every file opened through a base layer in the product's BufferedFile, whose Raw hooks
 * BufferedOver forwards to the underlying File. Open opens on the base first, then hands
 * BufferedFile the append flag parsed from the mode and whether the share denies writers.
 */
#include "support/buffered_file_system.h"

#include "fileio/buffered_file.h"
#include "fileio/file_mode.h"

namespace qktest {

namespace {

// BufferedFile's raw calls on a file of the layer below.
class BufferedOver : public BufferedFile {
 public:
  BufferedOver(std::unique_ptr<File> file, bool append, bool exclusive)
      : BufferedFile(append, exclusive), file_(std::move(file)) {}
  // The close must run here while file_ still exists and the overrides are this class's; in the
  // base destructor, virtual calls no longer reach RawClose.
  ~BufferedOver() override { CloseOnDestruction(); }

 protected:
  // File::Read reports no error, so a short or zero count goes up as a successful read.
  bool RawRead(void* buffer, size_t count, size_t* got) override {
    *got = file_->Read(buffer, count);
    return true;
  }
  bool RawWrite(const void* buffer, size_t count) override { return file_->Write(buffer, count); }
  bool RawSeek(int64_t offset, int origin, int64_t* position) override {
    if (!file_->Seek(offset, origin)) return false;
    if (position == nullptr) return true;
    *position = file_->Tell();
    return *position >= 0;
  }
  bool RawSize(int64_t* size) override {
    *size = file_->Size();
    return *size >= 0;
  }
  bool RawSetEnd() override {
    int64_t at = file_->Tell();
    // Truncating at the current position makes it the file's end.
    return at >= 0 && file_->Truncate(static_cast<uint64_t>(at));
  }
  bool RawClose() override { return file_->Close(); }

 private:
  std::unique_ptr<File> file_;
};

}  // namespace

std::unique_ptr<File> BufferedFileSystem::Open(const LayerPath& path, const char* mode,
                                               FileShare share, OpenError* error) {
  std::unique_ptr<File> file = base_.Open(path, mode, share, error);
  if (!file) return nullptr;
  FileMode parsed = ParseFileMode(mode);
  return std::unique_ptr<File>(
      new BufferedOver(std::move(file), parsed.append, share == FileShare::kDenyWrite));
}

}  // namespace qktest
