#include "asf_fixture.h"

#include <cstring>

namespace asftest {

Bytes Header(const AsfGuid& guid, uint64_t claimedSize) {
  Bytes bytes(guid.bytes, guid.bytes + 16);
  bytes.resize(24);
  AsfXmpInjector::WriteU64LE(claimedSize, bytes.data() + 16);
  return bytes;
}

Bytes Filler(uint64_t offset, uint64_t count) {
  Bytes bytes(count);
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t at = offset + i;
    bytes[i] = static_cast<uint8_t>((at * 2654435761u) >> 13 ^ at);
  }
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Build(std::initializer_list<Object> objects) {
  Bytes file;
  for (const Object& object : objects) {
    Bytes header = Header(object.guid, object.size);
    file.insert(file.end(), header.begin(), header.end());
    Bytes body = Filler(file.size(), object.size - 24);
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}

Bytes Injected(const Bytes& original, uint64_t position, const Bytes& payload) {
  Bytes object = Concat({Header(kAsfXmpObjectGuid, payload.size() + 24), payload});
  Bytes result(original.begin(), original.begin() + static_cast<ptrdiff_t>(position));
  result.insert(result.end(), object.begin(), object.end());
  result.insert(result.end(), original.begin() + static_cast<ptrdiff_t>(position), original.end());
  return result;
}

bool ScriptedFileOps::Fails(const std::string& path) {
  ++calls;
  switch (fault_) {
    case Fault::kNone:
      return false;
    case Fault::kOnce:
      return calls == failAt_;
    case Fault::kTargetBroken:
      return calls >= failAt_ && path == target_;
    case Fault::kAllBroken:
      return calls >= failAt_;
  }
  return false;
}

std::FILE* ScriptedFileOps::Open(const char* path, const char* mode) {
  opens.push_back(std::string(path) + "|" + mode);
  if (Fails(std::string(path))) return nullptr;
  std::FILE* file = AsfFileOps::Open(path, mode);
  if (file != nullptr) paths_[file] = path;
  return file;
}

bool ScriptedFileOps::Close(std::FILE* file) {
  bool fail = Fails(file);
  paths_.erase(file);
  bool closed = AsfFileOps::Close(file);
  return closed && !fail;
}

size_t ScriptedFileOps::Read(std::FILE* file, void* buffer, size_t count) {
  if (IsTarget(file)) targetReads.push_back(count);
  if (Fails(file)) return AsfFileOps::Read(file, buffer, count / 2);
  return AsfFileOps::Read(file, buffer, count);
}

bool ScriptedFileOps::Write(std::FILE* file, const void* buffer, size_t count) {
  bool fail = Fails(file);
  size_t done = fail ? count / 2 : count;
  if (done > 0 && IsTarget(file)) targetWritten = true;
  bool wrote = AsfFileOps::Write(file, buffer, done);
  return wrote && !fail;
}

bool ScriptedFileOps::Seek(std::FILE* file, uint64_t offset) {
  return !Fails(file) && AsfFileOps::Seek(file, offset);
}

bool ScriptedFileOps::SeekEnd(std::FILE* file) { return !Fails(file) && AsfFileOps::SeekEnd(file); }

bool ScriptedFileOps::Tell(std::FILE* file, uint64_t* position) {
  return !Fails(file) && AsfFileOps::Tell(file, position);
}

bool ScriptedFileOps::Flush(std::FILE* file) { return !Fails(file) && AsfFileOps::Flush(file); }

bool ScriptedFileOps::Truncate(std::FILE* file, uint64_t size) {
  return !Fails(file) && AsfFileOps::Truncate(file, size);
}

}  // namespace asftest
