// AsfXmpInjector: stores an XMP packet in an ASF file as a new top-level
// object in front of the first index object (or at the end), moving the tail
// of the file back by the object's size. One injector serves one call.
//
// Keeps the file's bytes while anything can still be written: once the file
// begins to change, any failure puts the original bytes back (the tail at its
// old position, the file cut to its old size). If even that fails, the tail is
// left in the spool file "<Path>.index.tail.tmp" (the bytes in front of the
// insertion point are never written), and no later call starts while that
// file exists. A tail held in memory reaches the spool file only then: when
// that file cannot be written either, such a tail is lost, and the target
// keeps what the rewrite wrote over the original bytes before it failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fileio/file_system.h"

// An ASF GUID as its 16 bytes lie in the file.
struct AsfGuid {
  uint8_t bytes[16];
};

// The XMP object this library writes.
inline constexpr AsfGuid kAsfXmpObjectGuid = {
    {0xCB, 0xCF, 0x7A, 0xBE, 0xA9, 0x97, 0xE8, 0x42, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC}};
// The index objects; the XMP object goes in front of the first of any kind.
inline constexpr AsfGuid kAsfIndexGuids[] = {
    // Simple Index Object
    {{0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11, 0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}},
    // Index Object
    {{0xD3, 0x29, 0xE2, 0xD6, 0xDA, 0x35, 0xD1, 0x11, 0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}},
    // Media Object Index Object
    {{0xF8, 0x03, 0xB1, 0xFE, 0xAD, 0x12, 0x64, 0x4C, 0x84, 0x0F, 0x2A, 0x1D, 0x2F, 0x7A, 0xD4, 0x8C}},
    // Timecode Index Object
    {{0xD0, 0x3F, 0xB7, 0x3C, 0x4A, 0x0C, 0x03, 0x48, 0x95, 0x3D, 0xED, 0xF7, 0xB6, 0x22, 0x8F, 0x0C}},
};

inline constexpr uint64_t kAsfObjectHeaderSize = 24;  // GUID and 64-bit size
inline constexpr uint64_t kAsfMemoryTailLimit = 64ull << 20;
inline constexpr size_t kAsfCopyChunk = 1u << 20;
inline constexpr char kAsfSpoolSuffix[] = ".index.tail.tmp";

class AsfXmpInjector {
 public:
  // files: where the file operations go (tests pass one that fails on
  // demand). An 8-bit path is in the platform's own code page.
  AsfXmpInjector(const std::string& path, bool tolerateTruncated,
                 FileSystem& files = DefaultFileSystem());
  AsfXmpInjector(LayerPath path, bool tolerateTruncated, FileSystem& files = DefaultFileSystem());

  LayerPath Path;                              // target file
  uint64_t MemoryTailLimit = kAsfMemoryTailLimit;  // largest tail held in memory
  bool TolerateTruncated;                      // a last object past the end is no error
  size_t CopyChunk = kAsfCopyChunk;            // bytes per step of a spooled move

  // The whole edit; true when the object was written and the tail restored
  // behind it. Never throws.
  bool Inject(const uint8_t* payload, uint64_t length);

  // Walks the top-level objects of file (size bytes long) from offset 0, 24
  // bytes read per object: the offset of the first index object, or size
  // when there is none. False for an object size below 24, a short read, or
  // (unless TolerateTruncated) an object that runs past the end of the file.
  bool FindInsertPosition(File& file, uint64_t size, uint64_t* position);

  // The XMP object GUID, payload length + 24 (little-endian), the payload.
  bool WriteXmpObject(File& stream, const uint8_t* payload, uint64_t length);

  // Byte by byte, whatever the machine's byte order.
  static uint64_t ReadU64LE(const uint8_t* bytes);
  static void WriteU64LE(uint64_t value, uint8_t* bytes);

  LayerPath SpoolPath() const;

 private:
  // Where the moved bytes wait while the object is written.
  struct SavedTail {
    uint64_t position = 0;
    uint64_t size = 0;
    std::unique_ptr<uint8_t[]> memory;  // the tail itself, when held in memory
    bool spooled = false;               // else it is in the spool file
    std::unique_ptr<uint8_t[]> chunk;   // copy buffer of a spooled move
  };

  bool SaveTail(File& target, const LayerPath& spool, SavedTail* saved);
  bool SpoolTail(File& target, const LayerPath& spool, SavedTail* saved);
  // Writes the saved tail at the target's current position.
  bool WriteTail(File& target, const LayerPath& spool, const SavedTail& saved);
  // Steps after the tail is saved: the object, the tail, flush and close.
  bool Rewrite(std::unique_ptr<File>& target, const LayerPath& spool, const uint8_t* payload,
               uint64_t length, const SavedTail& saved);
  // Puts the original bytes back; false leaves the tail in the spool file.
  bool PutBack(const LayerPath& spool, uint64_t fileSize, const SavedTail& saved);
  bool Exists(const LayerPath& path);

  FileSystem& files_;
};
