/*
 * Builds byte images of ASF files for the injector tests and records what the injector does to
 * real files. Header, Filler and Build make objects whose body bytes depend on their absolute file
 * offset, and Injected computes the exact bytes an injection at a given position must leave, so a
 * test can compare whole files. ScriptedFileOps wraps the default file system in the fault layer,
 * arms the chosen fault in its constructor and installs an observer that logs opens and the
 * target's reads, size queries and writes.
 */
#include "asf_fixture.h"

#include <cstring>

namespace asftest {

Bytes Header(const AsfGuid& guid, uint64_t claimedSize) {
  Bytes bytes(guid.bytes, guid.bytes + 16);
  // The resize leaves bytes 16 to 23 zero; the size is then written over them little-endian,
  // unchecked against any real body.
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
    // The pattern starts at the body's absolute offset, so Filler(1324, n) elsewhere repeats it
    // exactly; object sizes below 24 are made with Header, not here.
    Bytes body = Filler(file.size(), object.size - 24);
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}

Bytes Injected(const Bytes& original, uint64_t position, const Bytes& payload) {
  Bytes object = Concat({Header(kAsfXmpObjectGuid, payload.size() + 24), payload});
  // Position must not exceed original.size(); the object sits between the untouched prefix and the
  // shifted rest.
  Bytes result(original.begin(), original.begin() + static_cast<ptrdiff_t>(position));
  result.insert(result.end(), object.begin(), object.end());
  result.insert(result.end(), original.begin() + static_cast<ptrdiff_t>(position), original.end());
  return result;
}

std::string Narrow(const LayerPath& path) {
  std::string text;
  // Each unit is cut to its low 8 bits, so only ASCII paths compare faithfully.
  for (char16_t unit : path) text += static_cast<char>(unit);
  return text;
}

ScriptedFileOps::ScriptedFileOps(Fault fault, long failAt, std::string target)
    : qktest::FaultFileSystem(DefaultFileSystem()), target_(std::move(target)) {
  countDeletes = false;
  switch (fault) {
    case Fault::kNone: break;
    case Fault::kOnce: Arm(qktest::FaultMode::kOnce, failAt); break;
    case Fault::kTargetBroken:
      Arm(qktest::FaultMode::kFromN, failAt);
      // The filter keeps failures to calls on the target path, so the spool file and other paths
      // still work.
      filter = [this](const LayerPath& path) { return Narrow(path) == target_; };
      break;
    case Fault::kAllBroken: Arm(qktest::FaultMode::kFromN, failAt); break;
  }
  observer = [this](const qktest::FaultCall& call) {
    bool onTarget = Narrow(call.path) == target_;
    if (call.kind == qktest::FaultCall::kOpen) opens.push_back(Narrow(call.path) + "|" + call.mode);
    if (onTarget && call.kind == qktest::FaultCall::kRead) targetReads.push_back(call.count);
    if (onTarget && call.kind == qktest::FaultCall::kSize) ++targetSizeQueries;
    // A failed write counts as having written half its bytes: a failed 2-byte write still marks
    // the target written, a failed 1-byte write does not.
    size_t written = call.failed ? call.count / 2 : call.count;
    if (onTarget && call.kind == qktest::FaultCall::kWrite && written > 0) targetWritten = true;
  };
}

}  // namespace asftest
