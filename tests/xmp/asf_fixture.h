// Small ASF files for the injector's tests, and a file-operations double that
// records what the injector does and fails the call the test picks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "xmp/asf_file_ops.h"
#include "xmp/asf_xmp_injector.h"

namespace asftest {

using Bytes = std::vector<uint8_t>;

// Two published top-level GUIDs that the walk must step over like any other.
inline constexpr AsfGuid kHeaderGuid = {
    {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
inline constexpr AsfGuid kDataGuid = {
    {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
inline const AsfGuid& kSimpleIndexGuid = kAsfIndexGuids[0];

struct Object {
  AsfGuid guid;
  uint64_t size;  // the whole object, header included
};

// A header with any size field, true or not.
Bytes Header(const AsfGuid& guid, uint64_t claimedSize);
// Objects laid end to end; every body byte depends on its file offset, so a
// byte in the wrong place shows.
Bytes Build(std::initializer_list<Object> objects);
// count bytes of the same offset-dependent pattern, as if they started at offset.
Bytes Filler(uint64_t offset, uint64_t count);
Bytes Concat(std::initializer_list<Bytes> parts);
// What the injector must leave: the XMP object for payload at position.
Bytes Injected(const Bytes& original, uint64_t position, const Bytes& payload);

// Faults a test can ask for.
enum class Fault {
  kNone,
  kOnce,          // the failAt-th call fails, every other call works
  kTargetBroken,  // from the failAt-th call on, every call on the target file fails
  kAllBroken,     // from the failAt-th call on, every call fails
};

// Passes every call to the real operations and counts them; Remove is neither
// counted nor failed. A failed write writes half its bytes first, a failed
// read reads half, a failed close still releases the stream.
class ScriptedFileOps : public AsfFileOps {
 public:
  ScriptedFileOps(Fault fault = Fault::kNone, int failAt = 0, std::string target = {})
      : fault_(fault), failAt_(failAt), target_(std::move(target)) {}

  int calls = 0;                  // counted calls so far
  bool targetWritten = false;     // some byte reached the target file
  std::vector<std::string> opens;  // "path|mode" of every open
  std::vector<size_t> targetReads;  // byte counts asked of the target, in order

  std::FILE* Open(const char* path, const char* mode) override;
  bool Close(std::FILE* file) override;
  size_t Read(std::FILE* file, void* buffer, size_t count) override;
  bool Write(std::FILE* file, const void* buffer, size_t count) override;
  bool Seek(std::FILE* file, uint64_t offset) override;
  bool SeekEnd(std::FILE* file) override;
  bool Tell(std::FILE* file, uint64_t* position) override;
  bool Flush(std::FILE* file) override;
  bool Truncate(std::FILE* file, uint64_t size) override;

 private:
  bool Fails(const std::string& path);
  bool Fails(std::FILE* file) { return Fails(paths_[file]); }
  bool IsTarget(std::FILE* file) { return paths_[file] == target_; }

  Fault fault_;
  int failAt_;
  std::string target_;
  std::map<std::FILE*, std::string> paths_;
};

}  // namespace asftest
