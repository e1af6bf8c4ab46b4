// Small ASF files for the injector's tests, and a file layer double that
// records what the injector does and fails the call the test picks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/fault_file_system.h"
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

// A layer path of plain ASCII as 8-bit text (the tests' paths are).
std::string Narrow(const LayerPath& path);

// The real files behind a layer that counts every call and fails the one the
// test picks (support/fault_file_system.h); deletes are neither counted nor
// failed. It records what the injector does.
class ScriptedFileOps : public qktest::FaultFileSystem {
 public:
  ScriptedFileOps(Fault fault = Fault::kNone, long failAt = 0, std::string target = {});

  bool targetWritten = false;       // some byte reached the target file
  std::vector<std::string> opens;   // "path|mode" of every open
  std::vector<size_t> targetReads;  // byte counts asked of the target, in order
  int targetSizeQueries = 0;        // File::Size calls on the target

 private:
  std::string target_;
};

}  // namespace asftest
