// A File over a platform handle: writes gather in a buffer and go out in one
// system call at the next Flush (or when the buffer is full), so a log record
// written in pieces and flushed costs one write. The platform files supply the
// raw calls.
#pragma once

#include <cstdint>
#include <memory>

#include "fileio/file_system.h"

class BufferedFile : public File {
 public:
  static constexpr size_t kBufferBytes = 64 * 1024;

  // `exclusive`: no other handle may write the file (a deny-write share), so
  // an append needs to find the end only once, not before every write.
  BufferedFile(bool append, bool exclusive) : append_(append), exclusive_(exclusive) {}

  size_t Read(void* buffer, size_t count) override;
  bool Write(const void* buffer, size_t count) override;
  bool Flush() override;
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  int64_t Size() override;
  bool Truncate(uint64_t size) override;
  bool Close() override;

 protected:
  // The raw calls; each works at and moves the handle's own position.
  virtual bool RawRead(void* buffer, size_t count, size_t* got) = 0;
  // Writes all of it; false on any shortfall (part may have been written).
  virtual bool RawWrite(const void* buffer, size_t count) = 0;
  virtual bool RawSeek(int64_t offset, int origin, int64_t* position) = 0;
  virtual bool RawSize(int64_t* size) = 0;
  // Sets the length to the current position.
  virtual bool RawSetEnd() = 0;
  virtual bool RawClose() = 0;
  // Subclasses call this in their destructor: Close() needs their raw calls.
  void CloseOnDestruction() { Close(); }

 private:
  // Before an appending write: the handle's position to the end of the file.
  bool SeekToAppend();

  bool open_ = true;
  bool append_;
  bool exclusive_;
  bool atEnd_ = false;  // the handle's position is the end of the file (exclusive appends)
  std::unique_ptr<unsigned char[]> buffer_;
  size_t buffered_ = 0;
};
