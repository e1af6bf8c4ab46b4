/*
 * Parses a PE file held in memory. The constructor checks the MZ and PE signatures, reads the time
 * stamp and size of image, the section table and the data directory count, and finds the COFF
 * string table for long section names. It then loads the x64 function table and the exports into
 * vectors sorted by rva. valid_ is set once the headers are read, even when truncation_ names
 * damage. At turns an rva into file bytes through the sections; FunctionAt and ExportAt
 * binary-search the sorted vectors.
 */
#include "readers/dump/pe_image.h"

#include <algorithm>

namespace {

constexpr uint16_t kPe32Magic = 0x10B, kPe32PlusMagic = 0x20B;
constexpr uint32_t kExportDirectory = 0, kExceptionDirectory = 3;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kRuntimeFunctionSize = 12;
constexpr uint32_t kExecutable = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
constexpr size_t kMaxExportName = 4096;
constexpr uint32_t kSymbolRecordSize = 18;  // a COFF symbol; the string table follows them
constexpr size_t kMaxSectionName = 256;

}  // namespace

PeImage::PeImage(std::vector<uint8_t> file) : file_(std::move(file)), bytes_(file_.data(), file_.size()) {
  uint32_t peAt = 0, signature = 0;
  uint16_t mz = 0, sectionCount = 0, optionalSize = 0, magic = 0;
  // The DOS header's offset at 0x3C gives the "PE\0\0" signature. Any failure here or just below
  // leaves valid_ false.
  if (!bytes_.U16(0, &mz) || mz != 0x5A4D || !bytes_.U32(0x3C, &peAt) ||
      !bytes_.U32(peAt, &signature) || signature != 0x4550)
    return;
  // The 20-byte COFF header follows the 4-byte signature, and the optional header follows it.
  // SizeOfImage lies 56 bytes into the optional header in both PE32 and PE32+.
  uint64_t header = uint64_t{peAt} + 4, optional = header + 20;
  if (!bytes_.U16(header + 2, &sectionCount) || !bytes_.U32(header + 4, &timeStamp_) ||
      !bytes_.U16(header + 16, &optionalSize) || !bytes_.U16(optional, &magic) ||
      (magic != kPe32PlusMagic && magic != kPe32Magic) || !bytes_.U32(optional + 56, &sizeOfImage_))
    return;
  pe32Plus_ = magic == kPe32PlusMagic;
  uint64_t sectionsAt = optional + optionalSize;
  uint32_t symbolsAt = 0, symbolCount = 0;
  bytes_.U32(header + 8, &symbolsAt);
  bytes_.U32(header + 12, &symbolCount);
  // The string table follows the 18-byte symbols, e.g. symbols at 0x1000 with 10 of them put it at
  // 0x10B4.
  stringTableAt_ = symbolsAt != 0 ? uint64_t{symbolsAt} + uint64_t{symbolCount} * kSymbolRecordSize : 0;
  uint32_t stringTableSize = 0;
  if (stringTableAt_ != 0 && (!bytes_.U32(stringTableAt_, &stringTableSize) ||
                              !bytes_.Holds(stringTableAt_, stringTableSize)))
    truncation_ = "the symbol and string tables run past the end of the file";
  for (uint32_t i = 0; i < sectionCount; ++i) {
    uint64_t at = sectionsAt + uint64_t{i} * kSectionHeaderSize;
    // Headers read before a cut table are kept; later ones are not recorded.
    if (!bytes_.Holds(at, kSectionHeaderSize)) {
      truncation_ = "the section table ends past the end of the file";
      break;
    }
    Section section{bytes_.U32At(at + 12), bytes_.U32At(at + 8), bytes_.U32At(at + 20),
                    bytes_.U32At(at + 16), bytes_.U32At(at + 36), SectionName(at)};
    // Only the first such section is named. The section is still recorded, and its views are
    // clipped to the file.
    if (truncation_.empty() && section.fileSize != 0 && !bytes_.Holds(section.fileOffset, section.fileSize))
      truncation_ = "section " + section.name + "'s data runs past the end of the file (" +
                    std::to_string(bytes_.size()) + " bytes)";
    sections_.push_back(std::move(section));
  }
  // Truncated images are still marked valid here; callers check truncation() on their own.
  valid_ = true;
  // PE32 has a 32-bit image base and a base of data: its directories start 16 bytes earlier.
  directoriesAt_ = optional + (pe32Plus_ ? 112 : 96);
  if (!bytes_.U32(directoriesAt_ - 4, &directoryCount_)) return;
  // Only the directories that lie before the section table are the header's.
  uint64_t room = sectionsAt > directoriesAt_ ? (sectionsAt - directoriesAt_) / 8 : 0;
  if (directoryCount_ > room) directoryCount_ = static_cast<uint32_t>(room);
  uint32_t rva = 0, size = 0;
  if (pe32Plus_ && DataDirectory(kExceptionDirectory, &rva, &size)) ReadFunctionTable(rva, size);
  if (DataDirectory(kExportDirectory, &rva, &size)) ReadExports(rva, size);
}

// The name field is 8 bytes and need not end in a NUL. Any non-digit after "/", an offset past the
// file, or no NUL within 256 bytes returns the raw name. At most seven digits fit, so the offset
// stays below ten million.
std::string PeImage::SectionName(uint64_t headerAt) const {
  const char* raw = reinterpret_cast<const char*>(bytes_.data() + headerAt);
  std::string name(raw, std::find(raw, raw + 8, '\0'));
  // "/123": the name lies at offset 123 of the string table.
  if (name.size() < 2 || name[0] != '/' || stringTableAt_ == 0) return name;
  uint64_t offset = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return name;
    offset = offset * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  if (!bytes_.Holds(stringTableAt_ + offset, 1)) return name;
  const char* start = reinterpret_cast<const char*>(bytes_.data() + stringTableAt_ + offset);
  size_t room = std::min<uint64_t>(bytes_.size() - (stringTableAt_ + offset), kMaxSectionName);
  const char* end = std::find(start, start + room, '\0');
  return end == start + room ? name : std::string(start, end);
}

bool PeImage::DataDirectory(uint32_t index, uint32_t* rva, uint32_t* size) const {
  // Each directory entry is 8 bytes: rva, then size. Indexes past the clamped count give false.
  uint64_t at = directoriesAt_ + 8 * uint64_t{index};
  return index < directoryCount_ && bytes_.U32(at, rva) && bytes_.U32(at + 4, size);
}

ByteView PeImage::SectionNamed(const std::string& name) const {
  for (const Section& section : sections_) {
    if (section.name != name) continue;
    // The first section of that name is used; its bytes are clipped to the end of the file.
    if (section.fileOffset > bytes_.size()) return ByteView();
    return bytes_.Sub(section.fileOffset, std::min<uint64_t>(section.fileSize, bytes_.size() - section.fileOffset));
  }
  return ByteView();
}

const PeImage::Section* PeImage::SectionAt(uint32_t rva) const {
  for (const Section& section : sections_) {
    // A section's span is the larger of its virtual and file sizes; the first section in table
    // order that spans the rva wins. Subtracting before comparing keeps rva - section.rva from
    // overflowing.
    uint32_t extent = std::max(section.virtualSize, section.fileSize);
    if (rva >= section.rva && rva - section.rva < extent) return &section;
  }
  return nullptr;
}

ByteView PeImage::At(uint32_t rva) const {
  const Section* section = SectionAt(rva);
  if (section == nullptr) return ByteView();
  uint32_t inSection = rva - section->rva;
  // An rva in the tail that exists only in memory, beyond the section's file data, gives an empty
  // view.
  if (inSection >= section->fileSize) return ByteView();
  uint64_t offset = uint64_t{section->fileOffset} + inSection;
  uint64_t length = section->fileSize - inSection;
  if (offset > bytes_.size()) return ByteView();
  return bytes_.Sub(offset, std::min<uint64_t>(length, bytes_.size() - offset));
}

bool PeImage::Executable(uint32_t rva) const {
  const Section* section = SectionAt(rva);
  return section != nullptr && (section->characteristics & kExecutable) != 0;
}

bool PeImage::RuntimeFunctionAt(uint32_t rva, RuntimeFunction* function) const {
  ByteView at = At(rva);
  if (!at.Holds(0, kRuntimeFunctionSize)) return false;
  *function = {at.U32At(0), at.U32At(4), at.U32At(8)};
  return true;
}

void PeImage::ReadFunctionTable(uint32_t rva, uint32_t size) {
  ByteView table = At(rva);
  // The count is limited by both the declared size and the bytes the section really holds, so
  // nothing is reserved beyond the file.
  uint64_t count = std::min<uint64_t>(size, table.size()) / kRuntimeFunctionSize;
  functions_.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    RuntimeFunction function{table.U32At(i * 12), table.U32At(i * 12 + 4), table.U32At(i * 12 + 8)};
    if (function.begin < function.end) functions_.push_back(function);
  }
  // The table should be sorted already; a damaged one must not break the search.
  std::sort(functions_.begin(), functions_.end(),
            [](const RuntimeFunction& a, const RuntimeFunction& b) { return a.begin < b.begin; });
}

// Only the function with the nearest begin at or below rva is tested. E.g. with [0x1000,0x1050)
// and [0x1100,0x1180), rva 0x1060 finds the first and returns null.
const RuntimeFunction* PeImage::FunctionAt(uint32_t rva) const {
  auto after = std::upper_bound(functions_.begin(), functions_.end(), rva,
                                [](uint32_t r, const RuntimeFunction& f) { return r < f.begin; });
  if (after == functions_.begin()) return nullptr;
  const RuntimeFunction& function = *(after - 1);
  return rva < function.end ? &function : nullptr;
}

void PeImage::ReadExports(uint32_t rva, uint32_t size) {
  ByteView directory = At(rva);
  // The export directory is 40 bytes. At 20, 24, 28, 32 and 36 lie the function count, name count
  // and the rvas of the function, name and ordinal arrays.
  if (!directory.Holds(0, 40)) return;
  uint32_t functionCount = directory.U32At(20), nameCount = directory.U32At(24);
  ByteView functions = At(directory.U32At(28));
  ByteView names = At(directory.U32At(32));
  ByteView ordinals = At(directory.U32At(36));
  // The name count is cut to what both the name and ordinal arrays really hold.
  nameCount = static_cast<uint32_t>(std::min<uint64_t>(
      {nameCount, names.size() / 4, ordinals.size() / 2}));
  for (uint32_t i = 0; i < nameCount; ++i) {
    uint16_t ordinal = ordinals.U16At(2 * uint64_t{i});
    uint32_t target = 0;
    if (ordinal >= functionCount || !functions.U32(4 * uint64_t{ordinal}, &target)) continue;
    if (target >= rva && target - rva < size) continue;  // a forwarder, not code here
    ByteView text = At(names.U32At(4 * uint64_t{i}));
    const char* name = reinterpret_cast<const char*>(text.data());
    size_t room = std::min(text.size(), kMaxExportName);
    const char* end = std::find(name, name + room, '\0');
    // Names with no NUL within 4096 bytes, or unreadable ones, are skipped.
    if (name == nullptr || end == name + room) continue;
    exports_.push_back({target, std::string(name, end)});
  }
  std::sort(exports_.begin(), exports_.end(),
            [](const PeExport& a, const PeExport& b) { return a.rva < b.rva; });
}

// Gives the nearest export at or below rva, but only when it is not below floor. E.g. with exports
// at 0x1000 and 0x2000, rva 0x2500 with floor 0x2100 gives null.
const PeExport* PeImage::ExportAt(uint32_t rva, uint32_t floor) const {
  auto after = std::upper_bound(exports_.begin(), exports_.end(), rva,
                                [](uint32_t r, const PeExport& e) { return r < e.rva; });
  if (after == exports_.begin()) return nullptr;
  const PeExport& found = *(after - 1);
  return found.rva >= floor ? &found : nullptr;
}
