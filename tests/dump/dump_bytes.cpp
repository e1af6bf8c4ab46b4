/*
 * Builds test inputs byte by byte, every multi-byte field written little-endian through
 * PutU16/PutU32/PutU64. DumpBuilder gathers stream bytes and directory entries: Data and Text
 * return a stream's file offset as soon as it is appended, so a later stream such as ThreadList or
 * ExceptionStream can point at a context added earlier. Build then lays out the header, the
 * directory and the body. The PE makers lay out headers and sections at fixed offsets. The path
 * helpers find dumps made by other builds, resolving through qktest::BuildOutputPath on Windows
 * and taking the compiled-in path as it is elsewhere.
 */
#include "dump_bytes.h"

#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include "support/scenario.h"
#endif

namespace dumptest {

namespace fs = std::filesystem;

// Writes low byte first, so 0x1234 becomes 0x34, 0x12; uses operator[], so the caller must already
// have sized the vector to cover the field.
void PutU16(Bytes* bytes, size_t at, uint16_t value) {
  for (int i = 0; i < 2; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutU32(Bytes* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutU64(Bytes* bytes, size_t at, uint64_t value) {
  for (int i = 0; i < 8; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Grows by four zero bytes, then overwrites them in place.
void AppendU32(Bytes* bytes, uint32_t value) {
  bytes->resize(bytes->size() + 4);
  PutU32(bytes, bytes->size() - 4, value);
}
void AppendU64(Bytes* bytes, uint64_t value) {
  bytes->resize(bytes->size() + 8);
  PutU64(bytes, bytes->size() - 8, value);
}

DumpBuilder::DumpBuilder() = default;

// Pads the body to a multiple of 8 first: a body of 13 bytes grows to 16, so the data lands at 224
// + 16 = 240; kBodyStart (224) is itself a multiple of 8, so offsets stay aligned in the file.
uint32_t DumpBuilder::Data(const Bytes& data) {
  body_.resize((body_.size() + 7) & ~size_t{7});
  uint32_t rva = kBodyStart + static_cast<uint32_t>(body_.size());
  body_.insert(body_.end(), data.begin(), data.end());
  return rva;
}

// The entry's size is the data's own length, without the padding Data put before it.
void DumpBuilder::Stream(uint32_t type, const Bytes& data) {
  uint32_t rva = Data(data);
  entries_.push_back({type, static_cast<uint32_t>(data.size()), rva});
}

// The prefix counts bytes of UTF-16, not characters, and no terminator follows: "ab" gives 4, then
// 'a',0,'b',0; each char only gains a zero high byte, so only ASCII comes out right.
uint32_t DumpBuilder::Text(const std::string& ascii) {
  Bytes text;
  AppendU32(&text, static_cast<uint32_t>(ascii.size() * 2));
  for (char c : ascii) {
    text.push_back(static_cast<uint8_t>(c));
    text.push_back(0);
  }
  return Data(text);
}

// Nothing checks size or rva against the body, so entries can point past the file or into the
// header.
void DumpBuilder::RawEntry(uint32_t type, uint32_t size, uint32_t rva) { entries_.push_back({type, size, rva}); }

// The header holds the signature, version, entry count and directory offset 32; the count covers
// every entry, but only the first 16 get 12-byte slots, the room kBodyStart leaves.
Bytes DumpBuilder::Build() const {
  Bytes out(kBodyStart, 0);
  PutU32(&out, 0, 0x504D444D);
  PutU32(&out, 4, 0xA793);
  PutU32(&out, 8, static_cast<uint32_t>(entries_.size()));
  PutU32(&out, 12, 32);
  for (size_t i = 0; i < entries_.size() && i < 16; ++i) {
    PutU32(&out, 32 + 12 * i, entries_[i].type);
    PutU32(&out, 36 + 12 * i, entries_[i].size);
    PutU32(&out, 40 + 12 * i, entries_[i].rva);
  }
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

// `claimed` is written apart from the records, so a list can claim more threads than it holds;
// each record is 48 bytes, with context size at +40 and rva at +44.
Bytes ThreadList(const std::vector<std::pair<uint32_t, uint32_t>>& idAndContextRva, uint32_t claimed,
                 uint32_t contextSize) {
  Bytes list;
  AppendU32(&list, claimed);
  for (auto [id, contextRva] : idAndContextRva) {
    size_t at = list.size();
    list.resize(at + 48, 0);
    PutU32(&list, at, id);
    PutU32(&list, at + 40, contextRva ? contextSize : 0);
    PutU32(&list, at + 44, contextRva);
  }
  return list;
}

// Record `index` starts at 4 + 48 * index (index 1 is at 52); the thread list must already hold
// that record.
void SetThreadStack(Bytes* threadList, size_t index, uint64_t start, uint32_t size, uint32_t rva) {
  size_t at = 4 + 48 * index;
  PutU64(threadList, at + 24, start);
  PutU32(threadList, at + 32, size);
  PutU32(threadList, at + 36, rva);
}

// Each record is 108 bytes, zero apart from base (+0), size (+8) and name rva (+20).
Bytes ModuleList(const std::vector<std::tuple<uint64_t, uint32_t, uint32_t>>& modules) {
  Bytes list;
  AppendU32(&list, static_cast<uint32_t>(modules.size()));
  for (auto [base, size, nameRva] : modules) {
    size_t at = list.size();
    list.resize(at + 108, 0);
    PutU64(&list, at, base);
    PutU32(&list, at + 8, size);
    PutU32(&list, at + 20, nameRva);
  }
  return list;
}

Bytes SystemInfo(uint16_t architecture, uint32_t platform) {
  Bytes info(56, 0);
  PutU16(&info, 0, architecture);
  PutU32(&info, 20, platform);
  return info;
}

// Thread id at 0, code at 8, address at 24, context size and rva at 160 and 164 of 168 bytes.
Bytes ExceptionStream(uint32_t threadId, uint32_t code, uint64_t address, uint32_t contextSize, uint32_t contextRva) {
  Bytes exception(168, 0);
  PutU32(&exception, 0, threadId);
  PutU32(&exception, 8, code);
  PutU64(&exception, 24, address);
  PutU32(&exception, 160, contextSize);
  PutU32(&exception, 164, contextRva);
  return exception;
}

// Each range is 16 bytes after the 4-byte count: start, size, rva.
Bytes MemoryList(const std::vector<std::tuple<uint64_t, uint32_t, uint32_t>>& ranges) {
  Bytes list;
  AppendU32(&list, static_cast<uint32_t>(ranges.size()));
  for (auto [start, size, rva] : ranges) {
    AppendU64(&list, start);
    AppendU32(&list, size);
    AppendU32(&list, rva);
  }
  return list;
}

Bytes Context(uint64_t rip, uint64_t rsp, uint64_t rbp) {
  Bytes context(0x4d0, 0);
  PutU32(&context, 0x30, 0x10000B);  // CONTEXT_AMD64 | CONTROL | INTEGER
  PutU64(&context, 0x98, rsp);
  PutU64(&context, 0xa0, rbp);
  PutU64(&context, 0xf8, rip);
  return context;
}

Bytes X86Context(uint32_t eip, uint32_t esp, uint32_t ebp, uint32_t flags) {
  Bytes context(716, 0);
  PutU32(&context, 0, flags);
  PutU32(&context, 0xb4, ebp);
  PutU32(&context, 0xb8, eip);
  PutU32(&context, 0xc4, esp);
  return context;
}

// Only the flags differ: 64 bits in the old layout, 32 in the new; the register offsets are the
// same in both.
Bytes Arm64Context(uint64_t pc, uint64_t sp, uint64_t fp, uint64_t lr, bool old) {
  Bytes context(old ? 0x31c : 0x390, 0);
  if (old) {
    PutU64(&context, 0, 0x80000006);  // Breakpad's MD_CONTEXT_ARM64_OLD | INTEGER | FLOATING_POINT
  } else {
    PutU32(&context, 0, 0x400006);    // CONTEXT_ARM64 | INTEGER | FLOATING_POINT
  }
  PutU64(&context, 0xf0, fp);
  PutU64(&context, 0xf8, lr);
  PutU64(&context, 0x100, sp);
  PutU64(&context, 0x108, pc);
  return context;
}

// DOS header points to the PE header at 0x40, the optional header follows at 0x58 and the section
// table at 0x148; raw section data starts at 0x200, its size rounded up to 0x200, so 0x201 bytes
// of code make a 0x600-byte file.
Bytes MakePe(uint32_t sizeOfImage, uint32_t timeStamp, const Bytes& section, uint32_t pdataRva,
             uint32_t pdataCount) {
  constexpr uint32_t kPeAt = 0x40, kOptionalSize = 240, kFileAlign = 0x200;
  uint32_t optional = kPeAt + 24, sections = optional + kOptionalSize;
  uint32_t rawSize = static_cast<uint32_t>((section.size() + kFileAlign - 1) / kFileAlign * kFileAlign);
  Bytes pe(kFileAlign + rawSize, 0);
  PutU16(&pe, 0, 0x5A4D);
  PutU32(&pe, 0x3C, kPeAt);
  PutU32(&pe, kPeAt, 0x4550);
  PutU16(&pe, kPeAt + 4, 0x8664);
  PutU16(&pe, kPeAt + 6, 1);
  PutU32(&pe, kPeAt + 8, timeStamp);
  PutU16(&pe, kPeAt + 20, kOptionalSize);
  PutU16(&pe, optional, 0x20B);
  PutU32(&pe, optional + 56, sizeOfImage);
  PutU32(&pe, optional + 108, 16);
  // Data directory 3 is the exception directory; its size is 12 bytes per pdata entry.
  PutU32(&pe, optional + 112 + 8 * 3, pdataRva);
  PutU32(&pe, optional + 116 + 8 * 3, pdataCount * 12);
  const char name[8] = ".text";
  for (int i = 0; i < 8; ++i) pe[sections + i] = static_cast<uint8_t>(name[i]);
  PutU32(&pe, sections + 8, static_cast<uint32_t>(section.size()));
  PutU32(&pe, sections + 12, kSectionRva);
  PutU32(&pe, sections + 16, rawSize);
  PutU32(&pe, sections + 20, kFileAlign);
  PutU32(&pe, sections + 36, 0x60000020);  // code, execute, read
  std::copy(section.begin(), section.end(), pe.begin() + kFileAlign);
  return pe;
}

// The file is 0x600 bytes before any string table: .rdata's raw data at 0x200 maps to rva 0x1000
// and holds the one 28-byte debug directory entry, with the CodeView record at file 0x240, rva
// 0x1040.
Bytes MakePeWithDebugInfo(uint32_t timeStamp, const Bytes& codeView, const std::string& debugLink,
                          uint32_t debugLinkCrc) {
  constexpr uint32_t kPeAt = 0x40, kOptionalSize = 240, kAlign = 0x200;
  constexpr uint32_t kRdata = 0x200, kLink = 0x400, kStrings = 0x600;
  const uint32_t optional = kPeAt + 24, sections = optional + kOptionalSize;
  const uint16_t sectionCount = debugLink.empty() ? 1 : 2;
  Bytes pe(kStrings, 0);
  PutU16(&pe, 0, 0x5A4D);
  PutU32(&pe, 0x3C, kPeAt);
  PutU32(&pe, kPeAt, 0x4550);
  PutU16(&pe, kPeAt + 4, 0x8664);
  PutU16(&pe, kPeAt + 6, sectionCount);
  PutU32(&pe, kPeAt + 8, timeStamp);
  // With zero symbols, the COFF string table starts right at this offset, which is where the
  // appended bytes go.
  PutU32(&pe, kPeAt + 12, debugLink.empty() ? 0 : kStrings);  // the string table right after no symbols
  PutU16(&pe, kPeAt + 20, kOptionalSize);
  PutU16(&pe, optional, 0x20B);
  PutU32(&pe, optional + 56, 0x3000);
  PutU32(&pe, optional + 108, 16);
  auto section = [&](int index, const char* name, uint32_t rva, uint32_t fileAt) {
    uint32_t at = sections + 40 * index;
    for (int i = 0; name[i] != '\0' && i < 8; ++i) pe[at + i] = static_cast<uint8_t>(name[i]);
    PutU32(&pe, at + 8, kAlign);
    PutU32(&pe, at + 12, rva);
    PutU32(&pe, at + 16, kAlign);
    PutU32(&pe, at + 20, fileAt);
    PutU32(&pe, at + 36, 0x40000040);  // initialised data, read
  };
  section(0, ".rdata", 0x1000, kRdata);
  if (!codeView.empty()) {
    PutU32(&pe, optional + 112 + 8 * 6, 0x1000);  // the debug directory: one entry
    PutU32(&pe, optional + 116 + 8 * 6, 28);
    PutU32(&pe, kRdata + 12, 2);                  // IMAGE_DEBUG_TYPE_CODEVIEW
    PutU32(&pe, kRdata + 16, static_cast<uint32_t>(codeView.size()));
    PutU32(&pe, kRdata + 20, 0x1040);
    PutU32(&pe, kRdata + 24, kRdata + 0x40);
    std::copy(codeView.begin(), codeView.end(), pe.begin() + kRdata + 0x40);
  }
  if (!debugLink.empty()) {
    section(1, "/4", 0x2000, kLink);
    std::copy(debugLink.begin(), debugLink.end(), pe.begin() + kLink);
    // The CRC follows the name and its NUL, rounded up to 4: a 9-character name puts it at 0x400 +
    // 12.
    PutU32(&pe, kLink + (debugLink.size() + 1 + 3) / 4 * 4, debugLinkCrc);
    const std::string name = ".gnu_debuglink";
    // The string table's size field counts itself: 4 + 14 + 1 = 19; section name "/4" refers to
    // offset 4, the name right after it.
    AppendU32(&pe, static_cast<uint32_t>(4 + name.size() + 1));
    pe.insert(pe.end(), name.begin(), name.end());
    pe.push_back(0);
  }
  return pe;
}

// Magic, 16 GUID bytes all set to guidFill, the age, then one zero for the empty name: 25 bytes in
// all.
Bytes RsdsRecord(uint8_t guidFill, uint32_t age) {
  Bytes record = {'R', 'S', 'D', 'S'};
  record.resize(20, guidFill);
  AppendU32(&record, age);
  record.push_back(0);  // no PDB name, as MinGW's linker writes it
  return record;
}

fs::path FaultDumpsRoot() {
#if defined(_WIN32)
  return qktest::BuildOutputPath(QKLOG_FAULT_DUMPS);
#else
  return fs::path(QKLOG_FAULT_DUMPS);
#endif
}

fs::path RealDump(const std::string& name) {
#if defined(_WIN32)
  return qktest::BuildOutputPath(QKLOG_REAL_DUMPS) / name;
#else
  return fs::path(QKLOG_REAL_DUMPS) / name;
#endif
}

fs::path FaultDumpFolder(const std::string& kind) { return FaultDumpsRoot() / kind; }

// Returns the first .dmp in listing order; the error_code form makes a missing folder yield an
// empty path instead of throwing.
fs::path FaultDump(const std::string& kind) {
  std::error_code ec;
  for (fs::directory_iterator it(FaultDumpFolder(kind) / "Log", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".dmp") return it->path();
  }
  return fs::path();
}

// Drops a trailing CR so lines written on Windows still match; the first matching line wins, and a
// missing file or name gives "".
std::string HostValue(const std::string& kind, const std::string& name) {
  std::ifstream in(FaultDumpFolder(kind) / "host.out");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, name.size() + 1, name + "=") == 0) return line.substr(name.size() + 1);
  }
  return "";
}

// A file that cannot be opened reads as empty Bytes.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace dumptest
