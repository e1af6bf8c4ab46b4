/*
 * Implements AsfFileOps over the C runtime's buffered streams, each method one runtime call whose
 * status becomes a bool or a byte count. The only platform differences, 64-bit seeking and telling
 * and cutting a file through its stream, sit in three helpers chosen by _WIN32.
 */
#include "xmp/asf_file_ops.h"

#include <cstdint>
#include <limits>

// 64-bit positions and cutting a file through its stream are spelled
// differently by the two runtimes; nothing else here is.
#ifdef _WIN32
#include <io.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// This is the largest offset the signed 64-bit seek and cut calls take. Seek and Truncate refuse
// larger unsigned values rather than let the cast turn them negative.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

bool SeekTo(std::FILE* file, int64_t offset, int origin) {
#ifdef _WIN32
  return _fseeki64(file, offset, origin) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

int64_t Position(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return static_cast<int64_t>(ftello(file));
#endif
}

bool CutTo(std::FILE* file, uint64_t size) {
#ifdef _WIN32
  return _chsize_s(_fileno(file), static_cast<long long>(size)) == 0;
#else
  return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
#endif
}

}  // namespace

AsfFileOps& AsfFileOps::Standard() {
  static AsfFileOps ops;
  return ops;
}

std::FILE* AsfFileOps::Open(const char* path, const char* mode) { return std::fopen(path, mode); }

bool AsfFileOps::Close(std::FILE* file) { return std::fclose(file) == 0; }

// An element size of 1 makes fread's result a byte count, so a short read tells exactly how many
// bytes arrived.
size_t AsfFileOps::Read(std::FILE* file, void* buffer, size_t count) {
  return std::fread(buffer, 1, count, file);
}

bool AsfFileOps::Write(std::FILE* file, const void* buffer, size_t count) {
  return std::fwrite(buffer, 1, count, file) == count;
}

bool AsfFileOps::Seek(std::FILE* file, uint64_t offset) {
  return offset <= kMaxOffset && SeekTo(file, static_cast<int64_t>(offset), SEEK_SET);
}

bool AsfFileOps::SeekEnd(std::FILE* file) { return SeekTo(file, 0, SEEK_END); }

bool AsfFileOps::Tell(std::FILE* file, uint64_t* position) {
  int64_t at = Position(file);
  // Both runtimes return -1 on failure, so a negative position leaves *position untouched and
  // reports false.
  if (at < 0) return false;
  *position = static_cast<uint64_t>(at);
  return true;
}

bool AsfFileOps::Flush(std::FILE* file) { return std::fflush(file) == 0; }

bool AsfFileOps::Truncate(std::FILE* file, uint64_t size) {
  // Buffered writes are flushed before the size changes, so that a later flush cannot write them
  // past the new end.
  return size <= kMaxOffset && std::fflush(file) == 0 && CutTo(file, size);
}

bool AsfFileOps::Remove(const char* path) { return std::remove(path) == 0; }
