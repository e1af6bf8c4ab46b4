/*
 * Walks the top-level objects of an ASF file by reading only each 24-byte header, recording every
 * object's offset, GUID and claimed size in an AsfLayout, and noting where and how the chain
 * breaks. Each function opens its own handle through the given FileSystem. ReadAsfPayload takes an
 * AsfObject produced by ReadAsfLayout and reopens the file to read that object's bytes after its
 * header.
 */
#include "xmp/asf_objects.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Builds the value from the last byte down, so bytes 18 00 00 00 00 00 00 00 give 24.
uint64_t ReadU64LE(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

struct NamedGuid {
  AsfGuid guid;
  const char* name;
};

// The top-level object kinds an ASF file holds, and the XMP object.
const NamedGuid kNamedGuids[] = {
    {kAsfHeaderObjectGuid, "Header"},
    {{{0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}}, "Data"},
    {kAsfIndexGuids[0], "Simple Index"},
    {kAsfIndexGuids[1], "Index"},
    {kAsfIndexGuids[2], "Media Object Index"},
    {kAsfIndexGuids[3], "Timecode Index"},
    {kAsfXmpObjectGuid, "XMP"},
};

// Seek takes a signed offset, so any offset above the int64_t maximum is refused rather than cast
// to a negative one.
bool SeekTo(File& file, uint64_t offset) {
  return offset <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
         file.Seek(static_cast<int64_t>(offset), 0);
}

}  // namespace

bool SameGuid(const AsfGuid& a, const AsfGuid& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }

bool ReadAsfLayout(const char* path, AsfLayout* layout, std::string* error, FileSystem& files) {
  *layout = AsfLayout();
  std::unique_ptr<File> file = files.Open(LayerPathFromNative(path), "rb");
  if (!file) {
    *error = "cannot open the file";
    return false;
  }
  const int64_t length = file->Size();
  if (length < 0) {
    *error = "cannot take the file size";
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(length);
  layout->fileSize = size;
  if (size < kAsfObjectHeaderSize) {
    *error = "too small for an ASF file (" + std::to_string(size) + " bytes)";
    return false;
  }
  uint64_t p = 0;
  // p never exceeds size, because p only advances by an object.size that fits in size - p, so this
  // subtraction cannot wrap.
  while (size - p >= kAsfObjectHeaderSize) {
    uint8_t header[kAsfObjectHeaderSize];
    if (!SeekTo(*file, p) || file->Read(header, sizeof header) != sizeof header) {
      *error = "read error at offset " + std::to_string(p);
      return false;
    }
    AsfObject object;
    object.offset = p;
    std::memcpy(object.guid.bytes, header, 16);
    object.size = ReadU64LE(header + 16);
    // Such an object is not listed, and a size of 0 would never advance p, so the walk has to stop
    // here.
    if (object.size < kAsfObjectHeaderSize) {
      layout->chain = AsfChain::SizeBelowHeader;
      layout->breakOffset = p;
      return true;
    }
    // Pushed before the next check, so an object that runs past the end is still listed.
    layout->objects.push_back(object);
    if (object.size > size - p) {
      layout->chain = AsfChain::RunsPastEnd;
      layout->breakOffset = p;
      return true;
    }
    p += object.size;
  }
  // Fewer than 24 bytes are left over: a 1000-byte file whose objects end at 990 reports
  // StrayBytes at 990.
  if (p < size) {
    layout->chain = AsfChain::StrayBytes;
    layout->breakOffset = p;
  }
  return true;
}

bool StartsWithAsfHeader(const AsfLayout& layout) {
  return !layout.objects.empty() && SameGuid(layout.objects.front().guid, kAsfHeaderObjectGuid);
}

const char* AsfObjectName(const AsfGuid& guid) {
  for (const NamedGuid& named : kNamedGuids) {
    if (SameGuid(named.guid, guid)) return named.name;
  }
  return nullptr;
}

std::string FormatAsfGuid(const AsfGuid& guid) {
  const uint8_t* b = guid.bytes;
  char text[40];
  // The first three fields are stored little-endian, so bytes 30 26 B2 75 print as 75B22630.
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return text;
}

bool ReadAsfPayload(const char* path, const AsfObject& object, uint64_t limit, std::string* payload,
                    FileSystem& files) {
  // This wraps when size is below 24, but the next line rejects that case before length is used.
  uint64_t length = object.size - kAsfObjectHeaderSize;
  if (object.size < kAsfObjectHeaderSize || length > limit) return false;
  std::unique_ptr<File> file = files.Open(LayerPathFromNative(path), "rb");
  if (!file || !SeekTo(*file, object.offset + kAsfObjectHeaderSize)) return false;
  payload->assign(static_cast<size_t>(length), '\0');
  // A zero length skips the read, so an empty payload never has its first byte addressed.
  return length == 0 || file->Read(&(*payload)[0], payload->size()) == payload->size();
}
