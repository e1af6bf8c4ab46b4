/*
 * Gathers small writes in a buffer of kBufferBytes, allocated on the first write, and hands them
 * to RawWrite in one call. Reads, seeks, size queries, truncation and close flush first, so every
 * earlier write reaches the file. For append files, atEnd_ records that the raw position already
 * sits at the end, and an exclusive file then skips the seek. A failed write, a read or a seek
 * clears it.
 */
#include "fileio/buffered_file.h"

#include <cstring>
#include <new>

bool BufferedFile::SeekToAppend() {
  if (!append_ || (exclusive_ && atEnd_)) return true;
  atEnd_ = RawSeek(0, 2, nullptr);
  return atEnd_;
}

size_t BufferedFile::Read(void* buffer, size_t count) {
  if (!open_ || buffer == nullptr || !Flush()) return 0;
  atEnd_ = false;
  size_t got = 0;
  RawRead(buffer, count, &got);
  return got;
}

bool BufferedFile::Write(const void* buffer, size_t count) {
  if (!open_ || (buffer == nullptr && count > 0)) return false;
  if (count == 0) return true;
  if (!buffer_) {
    buffer_.reset(new (std::nothrow) unsigned char[kBufferBytes]);
    // Without a buffer the data is written straight through, after a flush that finds nothing
    // buffered.
    if (!buffer_) return Flush() && RawWrite(buffer, count);
  }
  // E.g. with buffered_ at 10 and count at kBufferBytes - 5, the 10 bytes go out before the new
  // ones are buffered.
  if (buffered_ + count > kBufferBytes && !Flush()) return false;
  if (count >= kBufferBytes) {
    if (!Flush() || !SeekToAppend()) return false;
    if (RawWrite(buffer, count)) return true;
    atEnd_ = false;
    return false;
  }
  std::memcpy(buffer_.get() + buffered_, buffer, count);
  buffered_ += count;
  return true;
}

bool BufferedFile::Flush() {
  if (!open_) return false;
  if (buffered_ == 0) return true;
  size_t count = buffered_;
  // What could not be written is dropped, not retried behind the caller's
  // back: the caller was told and decides what the file should hold.
  buffered_ = 0;
  if (!SeekToAppend()) return false;
  if (RawWrite(buffer_.get(), count)) return true;
  atEnd_ = false;  // a part may have been written: find the end again
  return false;
}

bool BufferedFile::Seek(int64_t offset, int origin) {
  if (!open_ || origin < 0 || origin > 2 || !Flush()) return false;
  atEnd_ = false;
  return RawSeek(offset, origin, nullptr);
}

int64_t BufferedFile::Tell() {
  if (!open_) return -1;
  int64_t position = 0;
  if (!RawSeek(0, 1, &position)) return -1;
  // Buffered bytes of an append file land at the end, so the position is the size plus buffered_,
  // whatever the raw position is.
  if (append_ && buffered_ > 0) {
    int64_t size = 0;
    if (!RawSize(&size)) return -1;
    return size + static_cast<int64_t>(buffered_);
  }
  return position + static_cast<int64_t>(buffered_);
}

int64_t BufferedFile::Size() {
  if (!open_ || !Flush()) return -1;
  int64_t size = 0;
  return RawSize(&size) ? size : -1;
}

bool BufferedFile::Truncate(uint64_t size) {
  if (!open_ || size > static_cast<uint64_t>(INT64_MAX) || !Flush()) return false;
  atEnd_ = RawSeek(static_cast<int64_t>(size), 0, nullptr) && RawSetEnd();
  return atEnd_;
}

bool BufferedFile::Close() {
  if (!open_) return false;
  bool flushed = Flush();
  open_ = false;
  return RawClose() && flushed;
}
