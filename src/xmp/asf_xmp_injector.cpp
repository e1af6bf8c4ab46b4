#include "xmp/asf_xmp_injector.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <utility>

#include "qk_xmp.h"

namespace {

bool IsIndexGuid(const uint8_t* guid) {
  for (const AsfGuid& index : kAsfIndexGuids)
    if (std::memcmp(guid, index.bytes, sizeof index.bytes) == 0) return true;
  return false;
}

std::unique_ptr<uint8_t[]> TryAllocate(uint64_t size) {
  if (size > std::numeric_limits<size_t>::max()) return nullptr;
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
}

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

bool SeekTo(File& file, uint64_t offset) {
  return offset <= kMaxOffset && file.Seek(static_cast<int64_t>(offset), 0);
}

// Releases the file; false when its buffered data could not be written.
bool CloseFile(std::unique_ptr<File>& file) {
  if (!file) return true;
  bool closed = file->Close();
  file.reset();
  return closed;
}

}  // namespace

AsfXmpInjector::AsfXmpInjector(const std::string& path, bool tolerateTruncated, FileSystem& files)
    : AsfXmpInjector(LayerPathFromNative(path.c_str()), tolerateTruncated, files) {}

AsfXmpInjector::AsfXmpInjector(LayerPath path, bool tolerateTruncated, FileSystem& files)
    : Path(std::move(path)), TolerateTruncated(tolerateTruncated), files_(files) {}

LayerPath AsfXmpInjector::SpoolPath() const {
  LayerPath spool = Path;
  for (const char* c = kAsfSpoolSuffix; *c != '\0'; ++c) spool += static_cast<char16_t>(*c);
  return spool;
}

uint64_t AsfXmpInjector::ReadU64LE(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void AsfXmpInjector::WriteU64LE(uint64_t value, uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool AsfXmpInjector::FindInsertPosition(File& file, uint64_t size, uint64_t* position) {
  if (size < kAsfObjectHeaderSize) return false;
  uint64_t p = 0;
  for (;;) {
    // Only the header: a data object of gigabytes costs one seek.
    uint8_t header[kAsfObjectHeaderSize];
    if (!SeekTo(file, p) || file.Read(header, sizeof header) != sizeof header)
      return false;
    const uint64_t objectSize = ReadU64LE(header + 16);
    if (objectSize < kAsfObjectHeaderSize) return false;
    if (objectSize > size - p) {  // runs past the end (p <= size here)
      *position = size;
      return TolerateTruncated;
    }
    if (IsIndexGuid(header)) {
      *position = p;
      return true;
    }
    p += objectSize;
    if (p + kAsfObjectHeaderSize > size) {  // no room for another header
      *position = size;
      return true;
    }
  }
}

bool AsfXmpInjector::WriteXmpObject(File& stream, const uint8_t* payload, uint64_t length) {
  if (length > std::numeric_limits<size_t>::max() ||
      length > std::numeric_limits<uint64_t>::max() - kAsfObjectHeaderSize)
    return false;
  uint8_t header[kAsfObjectHeaderSize];
  std::memcpy(header, kAsfXmpObjectGuid.bytes, sizeof kAsfXmpObjectGuid.bytes);
  WriteU64LE(length + kAsfObjectHeaderSize, header + 16);
  return stream.Write(header, sizeof header) && stream.Write(payload, static_cast<size_t>(length));
}

bool AsfXmpInjector::Exists(const LayerPath& path) {
  // A name that cannot be checked counts as taken: the spool may be there.
  bool exists = true;
  return !files_.Exists(path, &exists) || exists;
}

bool AsfXmpInjector::SpoolTail(File& target, const LayerPath& spool, SavedTail* saved) {
  if (CopyChunk == 0) return false;
  saved->chunk = TryAllocate(CopyChunk);
  if (!saved->chunk) return false;
  std::unique_ptr<File> out = files_.Open(spool, "wb");
  if (!out) return false;
  bool copied = true;
  for (uint64_t left = saved->size; copied && left > 0;) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(left, CopyChunk));
    copied = target.Read(saved->chunk.get(), step) == step && out->Write(saved->chunk.get(), step);
    left -= step;
  }
  // A spool whose last bytes may not have reached the disk is no copy at all.
  copied = CloseFile(out) && copied;
  if (!copied) files_.Delete(spool);
  saved->spooled = copied;
  return copied;
}

bool AsfXmpInjector::SaveTail(File& target, const LayerPath& spool, SavedTail* saved) {
  if (saved->size == 0) return true;
  if (!SeekTo(target, saved->position)) return false;
  if (saved->size > MemoryTailLimit) return SpoolTail(target, spool, saved);
  saved->memory = TryAllocate(saved->size);
  return saved->memory &&
         target.Read(saved->memory.get(), static_cast<size_t>(saved->size)) == saved->size;
}

bool AsfXmpInjector::WriteTail(File& target, const LayerPath& spool, const SavedTail& saved) {
  if (saved.size == 0) return true;
  if (!saved.spooled) return target.Write(saved.memory.get(), static_cast<size_t>(saved.size));
  std::unique_ptr<File> in = files_.Open(spool, "rb");
  if (!in) return false;
  // Exactly the bytes that were spooled: a short spool is a failure, not a shorter file.
  for (uint64_t left = saved.size; left > 0;) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(left, CopyChunk));
    if (in->Read(saved.chunk.get(), step) != step || !target.Write(saved.chunk.get(), step))
      return false;
    left -= step;
  }
  return true;
}

bool AsfXmpInjector::Rewrite(std::unique_ptr<File>& target, const LayerPath& spool,
                             const uint8_t* payload, uint64_t length, const SavedTail& saved) {
  return SeekTo(*target, saved.position) && WriteXmpObject(*target, payload, length) &&
         WriteTail(*target, spool, saved) && target->Flush() && CloseFile(target);
}

bool AsfXmpInjector::PutBack(const LayerPath& spool, uint64_t fileSize, const SavedTail& saved) {
  bool restored = false;
  {
    // A fresh stream: the one that failed may hold an error state or a buffer
    // it could not write.
    std::unique_ptr<File> target = files_.Open(Path, "r+b");
    restored = target && SeekTo(*target, saved.position) && WriteTail(*target, spool, saved) &&
               target->Truncate(fileSize) && CloseFile(target);
  }
  if (restored) {
    if (saved.spooled) files_.Delete(spool);
    return true;
  }
  if (saved.memory) {
    // The tail lives only in this call's memory: leave it where a person can
    // find it. A spool that did not come out whole would only mislead.
    std::unique_ptr<File> out = files_.Open(spool, "wb");
    bool kept = out && out->Write(saved.memory.get(), static_cast<size_t>(saved.size));
    kept = CloseFile(out) && kept;
    if (!kept) files_.Delete(spool);
  }
  return false;
}

bool AsfXmpInjector::Inject(const uint8_t* payload, uint64_t length) {
  if (payload == nullptr || length == 0 || Path.empty()) return false;
  if (length > std::numeric_limits<uint64_t>::max() - kAsfObjectHeaderSize) return false;
  const LayerPath spool = SpoolPath();
  // A spool file left by an earlier call may be the only copy of that call's tail.
  if (Exists(spool)) return false;

  // One handle serves the walk, the saved tail and the rewrite: the file is
  // opened once and its size asked once, so every step sees the same file.
  std::unique_ptr<File> target = files_.Open(Path, "r+b");
  if (!target) return false;
  const int64_t size = target->Size();
  if (size < static_cast<int64_t>(kAsfObjectHeaderSize)) return false;
  const uint64_t fileSize = static_cast<uint64_t>(size);
  SavedTail saved;
  if (!FindInsertPosition(*target, fileSize, &saved.position) || saved.position > fileSize)
    return false;
  saved.size = fileSize - saved.position;
  if (!SaveTail(*target, spool, &saved)) return false;

  // From here on the file changes: every failure puts the original bytes back.
  if (Rewrite(target, spool, payload, length, saved)) {
    if (saved.spooled) files_.Delete(spool);
    return true;
  }
  CloseFile(target);  // the failed stream's buffer must be gone before the repair
  PutBack(spool, fileSize, saved);
  return false;
}

bool InjectAsfXmp(const char* path, const uint8_t* xmpData, uint64_t xmpSize,
                  int tolerateTruncated) {
  try {
    AsfXmpInjector injector(LayerPathFromNative(path), tolerateTruncated != 0);
    return injector.Inject(xmpData, xmpSize);
  } catch (const std::exception&) {
    return false;  // only the path's copy allocates, before the file is touched
  }
}

extern "C" int InjectAsfXmpW(const unsigned short* path, const uint8_t* xmpData, uint64_t xmpSize,
                             int tolerateTruncated) {
  try {
    LayerPath wide;
    if (path != nullptr)
      for (const unsigned short* unit = path; *unit != 0; ++unit) wide += static_cast<char16_t>(*unit);
    AsfXmpInjector injector(std::move(wide), tolerateTruncated != 0);
    return injector.Inject(xmpData, xmpSize) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" int InjectAsfXmpA(const char* path, const uint8_t* xmpData, uint64_t xmpSize,
                             int tolerateTruncated) {
  return InjectAsfXmp(path, xmpData, xmpSize, tolerateTruncated) ? 1 : 0;
}
