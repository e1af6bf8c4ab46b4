// InjectAsfXmp on any file, in a folder of its own in RAM. Input: one byte
// of flags (bit 0: tolerate a truncated last object), two bytes of payload
// length (little-endian, cut to what follows), the payload, then the file.
// Whatever the file holds:
// - false leaves the file byte for byte as it was;
// - true leaves the file with exactly one XMP object inserted at a top-level
//   object boundary (an offset the chain of object sizes reaches from 0, or
//   the end of the file), everything else unchanged;
// - no other file is left in the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "exact_input.h"
#include "fuzz_check.h"
#include "qk_xmp.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const uint8_t kXmpGuid[16] = {0xCB, 0xCF, 0x7A, 0xBE, 0xA9, 0x97, 0xE8, 0x42,
                              0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};

// A folder of this process's own, gone when the process ends normally.
class ScratchFolder {
 public:
  ScratchFolder() {
    const fs::path ram("/dev/shm");
    const fs::path base = fs::is_directory(ram) ? ram : fs::temp_directory_path();
    path_ = base / ("qklog-asf-fuzz-" + std::to_string(getpid()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& Folder() {
  static const ScratchFolder folder;
  return folder.path();
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  FUZZ_CHECK(in.good());
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint64_t LittleEndian64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// Offsets where a top-level object starts, following the size chain from 0
// while whole headers fit, and the end of the file.
std::vector<uint64_t> ObjectBoundaries(const Bytes& file) {
  std::vector<uint64_t> boundaries;
  uint64_t p = 0;
  while (file.size() >= 24 && p <= file.size() - 24) {
    boundaries.push_back(p);
    const uint64_t size = LittleEndian64(&file[p + 16]);
    if (size < 24 || size > file.size() - p) break;
    p += size;
  }
  boundaries.push_back(file.size());
  return boundaries;
}

bool IsInsertedAt(const Bytes& before, const Bytes& after, uint64_t at, const Bytes& payload) {
  const uint64_t objectSize = payload.size() + 24;
  if (after.size() != before.size() + objectSize) return false;
  if (!std::equal(before.begin(), before.begin() + at, after.begin())) return false;
  const uint8_t* object = &after[at];
  if (std::memcmp(object, kXmpGuid, 16) != 0 || LittleEndian64(object + 16) != objectSize)
    return false;
  if (!std::equal(payload.begin(), payload.end(), object + 24)) return false;
  return std::equal(before.begin() + at, before.end(), after.begin() + at + objectSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool tolerate = (data[0] & 1) != 0;
  size_t payloadSize = data[1] | (static_cast<size_t>(data[2]) << 8);
  data += 3;
  size -= 3;
  if (payloadSize > size) payloadSize = size;
  const Bytes payload(data, data + payloadSize);
  const Bytes original(data + payloadSize, data + size);

  const fs::path target = Folder() / "clip.wmv";
  WriteFile(target, original);
  const ExactBlock<unsigned char> exactPayload = ExactBytes(payload.data(), payload.size());
  const bool injected = InjectAsfXmp(target.string().c_str(), exactPayload.get(), payload.size(),
                                     tolerate ? 1 : 0);
  const Bytes after = ReadFile(target);

  if (payload.empty()) FUZZ_CHECK(!injected);
  if (!injected) {
    FUZZ_CHECK(after == original);
  } else {
    bool atBoundary = false;
    for (uint64_t at : ObjectBoundaries(original))
      atBoundary = atBoundary || IsInsertedAt(original, after, at, payload);
    FUZZ_CHECK(atBoundary);
  }
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    (void)entry;
    ++files;
  }
  FUZZ_CHECK(files == 1);
  fs::remove(target);
  return 0;
}
