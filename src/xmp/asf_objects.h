// The top-level objects of an ASF file as a reader sees them: a walk that
// reads only each object's 24-byte header, and says where and how the chain
// of objects breaks (a size below 24, an object that runs past the end, stray
// bytes after the last one). The injector walks the same chain to find its
// insertion point; this walk keeps every object for listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/file_system.h"
#include "xmp/asf_xmp_injector.h"

// The Header Object, which every ASF file begins with.
inline constexpr AsfGuid kAsfHeaderObjectGuid = {
    {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};

struct AsfObject {
  uint64_t offset;
  AsfGuid guid;
  uint64_t size;  // as its header claims
};

enum class AsfChain {
  Whole,          // the objects fill the file
  StrayBytes,     // 1 to 23 bytes after the last object
  SizeBelowHeader,  // an object claims fewer than 24 bytes; the walk stops there
  RunsPastEnd,    // the last object listed claims more bytes than the file has
};

struct AsfLayout {
  uint64_t fileSize = 0;
  std::vector<AsfObject> objects;  // including one that runs past the end
  AsfChain chain = AsfChain::Whole;
  uint64_t breakOffset = 0;  // where the stray bytes or the bad object start
};

// Walks the file at `path` (8-bit, system code page). False, with *error set,
// when it cannot be opened or read, or is smaller than one object header.
bool ReadAsfLayout(const char* path, AsfLayout* layout, std::string* error,
                   FileSystem& files = DefaultFileSystem());

// Whether the layout starts with the Header Object.
bool StartsWithAsfHeader(const AsfLayout& layout);

// The name of a top-level object kind ("Header", "Data", "Simple Index", ...,
// "XMP"); null for GUIDs this library does not know.
const char* AsfObjectName(const AsfGuid& guid);

// "75B22630-668E-11CF-A6D9-00AA0062CE6C": the GUID in its usual text form.
std::string FormatAsfGuid(const AsfGuid& guid);

bool SameGuid(const AsfGuid& a, const AsfGuid& b);

// The payload of an object (its bytes after the 24-byte header), at most
// `limit` bytes of it. False when it cannot be read whole or is larger.
bool ReadAsfPayload(const char* path, const AsfObject& object, uint64_t limit, std::string* payload,
                    FileSystem& files = DefaultFileSystem());
