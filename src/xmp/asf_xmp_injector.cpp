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

}  // namespace

AsfXmpInjector::AsfXmpInjector(std::string path, bool tolerateTruncated, AsfFileOps& ops)
    : Path(std::move(path)), TolerateTruncated(tolerateTruncated), ops_(ops) {}

uint64_t AsfXmpInjector::ReadU64LE(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void AsfXmpInjector::WriteU64LE(uint64_t value, uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t AsfXmpInjector::QueryFileSize() {
  AsfStream file(ops_, ops_.Open(Path.c_str(), "rb"));
  uint64_t size = 0;
  if (!file || !ops_.SeekEnd(file.get()) || !ops_.Tell(file.get(), &size)) return 0;
  return size;
}

bool AsfXmpInjector::FindInsertPosition(uint64_t* position) {
  AsfStream file(ops_, ops_.Open(Path.c_str(), "rb"));
  if (!file) return false;
  const uint64_t size = QueryFileSize();
  if (size < kAsfObjectHeaderSize) return false;
  uint64_t p = 0;
  for (;;) {
    // Only the header: a data object of gigabytes costs one seek.
    uint8_t header[kAsfObjectHeaderSize];
    if (!ops_.Seek(file.get(), p) || ops_.Read(file.get(), header, sizeof header) != sizeof header)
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

bool AsfXmpInjector::WriteXmpObject(std::FILE* stream, const uint8_t* payload, uint64_t length) {
  if (length > std::numeric_limits<size_t>::max() ||
      length > std::numeric_limits<uint64_t>::max() - kAsfObjectHeaderSize)
    return false;
  uint8_t header[kAsfObjectHeaderSize];
  std::memcpy(header, kAsfXmpObjectGuid.bytes, sizeof kAsfXmpObjectGuid.bytes);
  WriteU64LE(length + kAsfObjectHeaderSize, header + 16);
  return ops_.Write(stream, header, sizeof header) &&
         ops_.Write(stream, payload, static_cast<size_t>(length));
}

bool AsfXmpInjector::Exists(const std::string& path) {
  AsfStream file(ops_, ops_.Open(path.c_str(), "rb"));
  return static_cast<bool>(file);
}

bool AsfXmpInjector::SpoolTail(std::FILE* target, const std::string& spool, SavedTail* saved) {
  if (CopyChunk == 0) return false;
  saved->chunk = TryAllocate(CopyChunk);
  if (!saved->chunk) return false;
  AsfStream out(ops_, ops_.Open(spool.c_str(), "wb"));
  if (!out) return false;
  bool copied = true;
  for (uint64_t left = saved->size; copied && left > 0;) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(left, CopyChunk));
    copied = ops_.Read(target, saved->chunk.get(), step) == step &&
             ops_.Write(out.get(), saved->chunk.get(), step);
    left -= step;
  }
  // A spool whose last bytes may not have reached the disk is no copy at all.
  copied = out.Close() && copied;
  if (!copied) ops_.Remove(spool.c_str());
  saved->spooled = copied;
  return copied;
}

bool AsfXmpInjector::SaveTail(std::FILE* target, const std::string& spool, SavedTail* saved) {
  if (saved->size == 0) return true;
  if (!ops_.Seek(target, saved->position)) return false;
  if (saved->size > MemoryTailLimit) return SpoolTail(target, spool, saved);
  saved->memory = TryAllocate(saved->size);
  return saved->memory &&
         ops_.Read(target, saved->memory.get(), static_cast<size_t>(saved->size)) == saved->size;
}

bool AsfXmpInjector::WriteTail(std::FILE* target, const std::string& spool, const SavedTail& saved) {
  if (saved.size == 0) return true;
  if (!saved.spooled) return ops_.Write(target, saved.memory.get(), static_cast<size_t>(saved.size));
  AsfStream in(ops_, ops_.Open(spool.c_str(), "rb"));
  if (!in) return false;
  // Exactly the bytes that were spooled: a short spool is a failure, not a shorter file.
  for (uint64_t left = saved.size; left > 0;) {
    const size_t step = static_cast<size_t>(std::min<uint64_t>(left, CopyChunk));
    if (ops_.Read(in.get(), saved.chunk.get(), step) != step ||
        !ops_.Write(target, saved.chunk.get(), step))
      return false;
    left -= step;
  }
  return true;
}

bool AsfXmpInjector::Rewrite(AsfStream& target, const std::string& spool, const uint8_t* payload,
                             uint64_t length, const SavedTail& saved) {
  return ops_.Seek(target.get(), saved.position) && WriteXmpObject(target.get(), payload, length) &&
         WriteTail(target.get(), spool, saved) && ops_.Flush(target.get()) && target.Close();
}

bool AsfXmpInjector::PutBack(const std::string& spool, uint64_t fileSize, const SavedTail& saved) {
  bool restored = false;
  {
    // A fresh stream: the one that failed may hold an error state or a buffer
    // it could not write.
    AsfStream target(ops_, ops_.Open(Path.c_str(), "r+b"));
    restored = target && ops_.Seek(target.get(), saved.position) &&
               WriteTail(target.get(), spool, saved) && ops_.Truncate(target.get(), fileSize) &&
               target.Close();
  }
  if (restored) {
    if (saved.spooled) ops_.Remove(spool.c_str());
    return true;
  }
  if (saved.memory) {
    // The tail lives only in this call's memory: leave it where a person can
    // find it. A spool that did not come out whole would only mislead.
    AsfStream out(ops_, ops_.Open(spool.c_str(), "wb"));
    bool kept = out && ops_.Write(out.get(), saved.memory.get(), static_cast<size_t>(saved.size));
    kept = out.Close() && kept;
    if (!kept) ops_.Remove(spool.c_str());
  }
  return false;
}

bool AsfXmpInjector::Inject(const uint8_t* payload, uint64_t length) {
  if (payload == nullptr || length == 0 || Path.empty()) return false;
  if (length > std::numeric_limits<uint64_t>::max() - kAsfObjectHeaderSize) return false;
  const std::string spool = SpoolPath();
  // A spool file left by an earlier call may be the only copy of that call's tail.
  if (Exists(spool)) return false;

  const uint64_t fileSize = QueryFileSize();
  if (fileSize < kAsfObjectHeaderSize) return false;
  SavedTail saved;
  if (!FindInsertPosition(&saved.position) || saved.position > fileSize) return false;
  saved.size = fileSize - saved.position;

  AsfStream target(ops_, ops_.Open(Path.c_str(), "r+b"));
  if (!target || !SaveTail(target.get(), spool, &saved)) return false;

  // From here on the file changes: every failure puts the original bytes back.
  if (Rewrite(target, spool, payload, length, saved)) {
    if (saved.spooled) ops_.Remove(spool.c_str());
    return true;
  }
  target.Close();  // the failed stream's buffer must be gone before the repair
  PutBack(spool, fileSize, saved);
  return false;
}

bool InjectAsfXmp(const char* path, const uint8_t* xmpData, uint64_t xmpSize,
                  int tolerateTruncated) {
  try {
    AsfXmpInjector injector(path != nullptr ? path : "", tolerateTruncated != 0);
    return injector.Inject(xmpData, xmpSize);
  } catch (const std::exception&) {
    return false;  // only the path's copy allocates, before the file is touched
  }
}
