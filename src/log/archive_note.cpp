/*
 * Writes an ArchiveNote as a little-endian record (magic, version, sizeBefore, length, created
 * flag, name length, UTF-16 name units, then a checksum of all bytes before it) and reads it back,
 * refusing any record whose length, checksum or fields do not hold. The file helpers go through a
 * FileSystem, and ReadArchiveNote tells a missing note from an unreadable one from a damaged one.
 */
#include "log/archive_note.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kMagic = 0x4E414B51;  // "QKAN"
constexpr uint32_t kVersion = 1;
// 32 bytes: the name's unit count sits at offset 28, the name starts at 32.
constexpr size_t kHeaderBytes = 4 + 4 + 8 + 8 + 4 + 4;
constexpr size_t kChecksumBytes = 4;
constexpr uint32_t kMaxNameUnits = 32768;
const wchar_t kSuffix[] = L".rotation";
// Nine units: the array size less its terminator.
constexpr size_t kSuffixUnits = sizeof kSuffix / sizeof kSuffix[0] - 1;

// Lowest byte first, so Get reads the same order back on any host.
void Put(std::vector<unsigned char>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

uint64_t Get(const unsigned char* at, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(at[i]) << (8 * i);
  return value;
}

// FNV-1a: enough to tell a whole note from one cut short or overwritten halfway.
uint32_t Checksum(const unsigned char* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

LayerPath Layer(const std::wstring& text) {
  return LayerPath(reinterpret_cast<const char16_t*>(text.c_str()), text.size());
}

}  // namespace

std::wstring ArchiveNotePath(const std::wstring& livePath) { return livePath + kSuffix; }

bool IsArchiveNoteName(const std::wstring& name, std::wstring* liveName) {
  // The name must be longer than the suffix, so ".rotation" alone names no live file.
  if (name.size() <= kSuffixUnits ||
      name.compare(name.size() - kSuffixUnits, kSuffixUnits, kSuffix) != 0)
    return false;
  *liveName = name.substr(0, name.size() - kSuffixUnits);
  return true;
}

std::vector<unsigned char> EncodeArchiveNote(const ArchiveNote& note) {
  std::vector<unsigned char> out;
  Put(out, kMagic, 4);
  Put(out, kVersion, 4);
  Put(out, static_cast<uint64_t>(note.sizeBefore), 8);
  Put(out, static_cast<uint64_t>(note.length), 8);
  Put(out, note.created ? 1 : 0, 4);
  // The unit count is stored in four bytes; DecodeArchiveNote refuses counts above kMaxNameUnits.
  Put(out, note.archiveFileName.size(), 4);
  for (wchar_t unit : note.archiveFileName) Put(out, static_cast<uint16_t>(unit), 2);
  Put(out, Checksum(out.data(), out.size()), 4);
  return out;
}

bool DecodeArchiveNote(const std::vector<unsigned char>& bytes, ArchiveNote* note) {
  if (bytes.size() < kHeaderBytes + kChecksumBytes) return false;
  const unsigned char* at = bytes.data();
  if (Get(at, 4) != kMagic || Get(at + 4, 4) != kVersion) return false;
  uint64_t units = Get(at + 28, 4);
  // The total length must match the count exactly: a five-unit name gives 32 + 10 + 4 = 46 bytes,
  // and any other size is refused.
  if (units == 0 || units > kMaxNameUnits ||
      bytes.size() != kHeaderBytes + units * 2 + kChecksumBytes)
    return false;
  size_t body = bytes.size() - kChecksumBytes;
  if (Get(at + body, 4) != Checksum(at, body)) return false;
  ArchiveNote read;
  read.sizeBefore = static_cast<int64_t>(Get(at + 8, 8));
  read.length = static_cast<int64_t>(Get(at + 16, 8));
  read.created = Get(at + 24, 4) != 0;
  for (uint64_t i = 0; i < units; ++i)
    read.archiveFileName.push_back(static_cast<wchar_t>(Get(at + kHeaderBytes + 2 * i, 2)));
  // A name with a separator is refused, so the archive path built from it stays in the live file's
  // folder.
  if (read.sizeBefore < 0 || read.length < 0 ||
      read.archiveFileName.find_first_of(L"\\/") != std::wstring::npos)
    return false;
  *note = read;
  return true;
}

bool WriteArchiveNote(FileSystem& files, const std::wstring& path, const ArchiveNote& note) {
  std::vector<unsigned char> bytes = EncodeArchiveNote(note);
  std::unique_ptr<File> file = files.Open(Layer(path), "wb");
  if (!file) return false;
  bool written = file->Write(bytes.data(), bytes.size()) && file->Flush();
  // Close runs even after a failed write, and both results must hold.
  return file->Close() && written;
}

NoteRead ReadArchiveNote(FileSystem& files, const std::wstring& path, ArchiveNote* note) {
  bool exists = false;
  if (!files.Exists(Layer(path), &exists)) return NoteRead::kUnknown;
  if (!exists) return NoteRead::kNone;
  std::unique_ptr<File> file = files.Open(Layer(path), "rb");
  if (!file) return NoteRead::kUnknown;
  constexpr size_t kMostBytes = kHeaderBytes + kMaxNameUnits * 2 + kChecksumBytes;
  int64_t size = file->Size();
  if (size < 0) return NoteRead::kUnknown;
  // Caps the allocation: at most 32 + 65536 + 4 = 65572 bytes can form a valid note.
  if (static_cast<uint64_t>(size) > kMostBytes) return NoteRead::kDamaged;
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  if (file->Read(bytes.data(), bytes.size()) != bytes.size()) return NoteRead::kUnknown;
  file->Close();
  return DecodeArchiveNote(bytes, note) ? NoteRead::kRead : NoteRead::kDamaged;
}
