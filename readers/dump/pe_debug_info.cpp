#include "readers/dump/pe_debug_info.h"

#include <algorithm>

#include "readers/dump/module_ids.h"

namespace {

constexpr uint32_t kDebugDirectory = 6;
constexpr uint32_t kDebugEntrySize = 28;
constexpr uint32_t kCodeViewType = 2;           // IMAGE_DEBUG_TYPE_CODEVIEW
constexpr uint32_t kRsds = 0x53445352;           // "RSDS"
constexpr uint32_t kRsdsHeader = 24;             // signature, GUID, age
constexpr uint32_t kMaxDebugEntries = 64;        // real images hold a handful
constexpr size_t kMaxName = 1024;

// A NUL-terminated name of at most kMaxName bytes at the start of `bytes`;
// false when no NUL ends it there.
bool NameAt(ByteView bytes, std::string* name, size_t* length) {
  const char* start = reinterpret_cast<const char*>(bytes.data());
  size_t room = std::min(bytes.size(), kMaxName);
  const char* end = std::find(start, start + room, '\0');
  if (start == nullptr || end == start + room) return false;
  name->assign(start, end);
  *length = static_cast<size_t>(end - start);
  return true;
}

void ReadCodeView(const PeImage& image, PeDebugInfo* info) {
  uint32_t rva = 0, size = 0;
  if (!image.DataDirectory(kDebugDirectory, &rva, &size) || rva == 0) return;
  ByteView directory = image.At(rva);
  uint32_t entries = std::min<uint32_t>(size / kDebugEntrySize, kMaxDebugEntries);
  for (uint32_t i = 0; i < entries; ++i) {
    uint64_t at = uint64_t{i} * kDebugEntrySize;
    if (!directory.Holds(at, kDebugEntrySize)) return;
    if (directory.U32At(at + 12) != kCodeViewType) continue;
    uint32_t dataSize = directory.U32At(at + 16), dataOffset = directory.U32At(at + 24);
    // The file offset: a stripped debug file keeps the directory but not
    // always the section the record's rva lies in.
    ByteView record = image.bytes().Sub(dataOffset, dataSize);
    if (record.size() < kRsdsHeader || record.U32At(0) != kRsds) continue;
    info->hasCodeView = true;
    std::copy(record.data() + 4, record.data() + 20, info->guid);
    info->age = record.U32At(20);
    size_t length = 0;
    NameAt(record.Sub(kRsdsHeader, record.size() - kRsdsHeader), &info->pdbName, &length);
    return;
  }
}

// The section holds the name, NUL, padding to 4 bytes, then the CRC.
void ReadDebugLink(const PeImage& image, PeDebugInfo* info) {
  ByteView section = image.SectionNamed(".gnu_debuglink");
  std::string name;
  size_t length = 0;
  if (!NameAt(section, &name, &length) || name.empty()) return;
  uint64_t crcAt = (length + 1 + 3) / 4 * 4;
  if (!section.U32(crcAt, &info->debugLinkCrc)) return;
  // A name with a folder in it is not what objcopy writes; it would lead out of the store.
  if (name.find_first_of("/\\") != std::string::npos || name == "." || name == "..") return;
  info->hasDebugLink = true;
  info->debugLink = name;
}

}  // namespace

std::string PeDebugInfo::DebugIdText() const { return hasCodeView ? DebugId(guid, age) : std::string(); }

PeDebugInfo ReadPeDebugInfo(const PeImage& image) {
  PeDebugInfo info;
  if (!image.valid()) return info;
  ReadCodeView(image, &info);
  ReadDebugLink(image, &info);
  return info;
}
