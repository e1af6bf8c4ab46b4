/*
 * Turns a minidump's bytes into a Minidump. Reader checks the header, reads the stream directory
 * and reads each known stream kind once. It does not stop at damage: it appends problems for
 * damage and notes for harmless oddities to the dump. System info is read before the other
 * streams, because a context whose flags name no CPU falls back on the system's architecture.
 * After the streams, x86 addresses are cut to 32 bits, memory ranges are sorted without overlaps,
 * and modules are sorted by base. ModuleAt and the memory reads depend on those sorted orders for
 * their binary searches.
 */
#include "readers/dump/minidump.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "format/utf16_to_utf8.h"

namespace minidump {

namespace {

constexpr uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr uint16_t kVersion = 0xA793;
// The header fields read here end with the 64-bit flags at offset 24, so 32 bytes hold them all.
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDirectoryEntrySize = 12;
// A thread record's last field read is the context RVA at offset 44, so 44 + 4 = 48.
constexpr uint32_t kThreadSize = 48;
constexpr uint32_t kModuleSize = 108;
constexpr uint32_t kMemoryDescriptorSize = 16;
constexpr uint32_t kMemory64DescriptorSize = 16;
// The exception's context location sits at 160 and 164, so 164 + 4 = 168.
constexpr uint32_t kExceptionStreamSize = 168;
constexpr uint32_t kSystemInfoSize = 56;
// The parameters start at 40, and 40 + 15 * 8 = 160, which is where the context location begins.
constexpr uint32_t kMaxExceptionParameters = 15;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t kCodeViewNb10 = 0x3031424E;  // "NB10"
// Compared with the system info's processorArchitecture, which Context uses when a context's flags
// name no CPU, and which IsX86 and IsArm64 use.
constexpr uint16_t kArchitectureX86 = 0, kArchitectureAmd64 = 9, kArchitectureArm64 = 12;
// Breakpad's own id for ARM64, written by its older clients.
constexpr uint16_t kArchitectureArm64Old = 0x8003;
// Used when the dump has no system info, so that none of the architecture checks in Context match.
constexpr uint16_t kArchitectureUnknown = 0xFFFF;
// A module name longer than this is not a path any system writes.
constexpr uint32_t kMaxStringBytes = 64 * 1024;

// The 24 bytes hold "0x", up to 16 hex digits and the terminator; for example, 0xc0000005 gives
// "0xc0000005".
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// The default "stream" also marks the kinds this reader skips: Run compares against it so that
// only duplicates of read kinds are reported.
const char* StreamName(uint32_t type) {
  switch (type) {
    case kThreadListStream: return "thread list";
    case kModuleListStream: return "module list";
    case kMemoryListStream: return "memory list";
    case kExceptionStream: return "exception";
    case kSystemInfoStream: return "system info";
    case kMemory64ListStream: return "memory64 list";
    case kMiscInfoStream: return "misc info";
    default: return "stream";
  }
}

// A one-shot parser that fills the dump it is given. It owns no bytes: every ByteView it stores
// points into the file.
class Reader {
 public:
  Reader(ByteView file, Minidump* dump) : file_(file), dump_(dump) {}

  void Run();

 private:
  // Problems record damage to the dump; notes record oddities that are not damage.
  void Problem(const std::string& text) { dump_->problems.push_back(text); }
  void Note(const std::string& text) { dump_->notes.push_back(text); }
  void ReadStream(const StreamEntry& entry);
  // The stream's bytes, cut to what the file holds (with a problem noted).
  ByteView StreamBytes(const StreamEntry& entry);
  // How many records of `recordSize` fit in `available` bytes; notes a
  // problem when fewer than `count` do.
  uint64_t FittingCount(uint64_t count, uint64_t available, uint32_t recordSize, const char* what);
  // The records of a list stream that opens with a 32-bit count: how many of
  // `recordSize` fit behind the count (0, with a problem noted, when the
  // stream cannot even hold the count), and where the first starts: at 4, or
  // at 8 when a 64-bit writer padded the count (the stream's size says which).
  uint64_t ListCount(ByteView bytes, uint32_t recordSize, const char* stream, const char* records,
                     uint64_t* first);
  // A location descriptor's bytes, or an empty view with a problem noted.
  ByteView Location(uint32_t size, uint32_t rva, const std::string& what);
  // Reads a length-prefixed UTF-16LE string at an RVA into text; returns false with a problem
  // noted.
  bool ReadString(uint32_t rva, std::string* text, const std::string& what);
  std::optional<CpuContext> Context(uint32_t size, uint32_t rva, const std::string& what);

  void ThreadList(ByteView bytes);
  void ModuleList(ByteView bytes);
  void MemoryList(ByteView bytes);
  void Memory64List(ByteView bytes);
  void ExceptionStream(ByteView bytes);
  void SystemInfoStream(ByteView bytes);
  void MiscInfoStream(ByteView bytes);
  void CutAddressesTo32Bits();
  void SortMemory();
  void KeepFirstOfOverlaps();
  void NoteRepeats(uint64_t repeats);

  ByteView file_;
  Minidump* dump_;
  // Keeps the other-CPU note to one per dump, however many threads carry such a context.
  bool otherCpuNoted_ = false;
};

// The header holds the signature at 0, the version at 4, the stream count at 8, the directory RVA
// at 12, the timestamp at 20 and the flags at 24.
void Reader::Run() {
  uint32_t signature = 0, version = 0, count = 0, directory = 0;
  if (!file_.Holds(0, kHeaderSize)) {
    Problem(file_.size() == 0 ? "empty file" : "shorter than a minidump header (" +
                                                   std::to_string(file_.size()) + " bytes)");
    return;
  }
  signature = file_.U32At(0);
  version = file_.U32At(4);
  count = file_.U32At(8);
  directory = file_.U32At(12);
  if (signature != kSignature) {
    Problem("not a minidump (no MDMP signature)");
    return;
  }
  // Only the low 16 bits of the version are compared; the high half is ignored.
  if ((version & 0xFFFF) != kVersion) {
    Problem("unknown minidump version " + Hex(version & 0xFFFF));
    return;
  }
  // The dump counts as valid once signature and version match, even if the directory turns out to
  // be damaged.
  dump_->valid = true;
  dump_->timeStamp = file_.U32At(20);
  dump_->flags = file_.U64At(24);
  // With a count of 0, FittingCount returns 0 whatever `available` is, so no entries are read.
  if (count != 0 && directory >= file_.size()) {
    Problem("the stream directory at " + Hex(directory) + " lies past the end of the file (" +
            std::to_string(file_.size()) + " bytes)");
    return;
  }
  uint64_t available = file_.size() - directory;
  // For example, with 100 bytes after the directory, 8 twelve-byte entries fit; a count of 10
  // notes a problem and reads 8.
  uint64_t entries = FittingCount(count, available, kDirectoryEntrySize, "stream directory entries");
  for (uint64_t i = 0; i < entries; ++i) {
    uint64_t at = directory + i * kDirectoryEntrySize;
    // Each entry holds the stream type, the data size and the RVA at offsets 0, 4 and 8.
    dump_->streams.push_back({file_.U32At(at), file_.U32At(at + 4), file_.U32At(at + 8)});
  }
  // Each kind is read once, from its first stream; later duplicates are named.
  // The system info goes first: a context that does not name its CPU is
  // read as the system's.
  std::vector<const StreamEntry*> firsts;
  // The pointers kept in firsts point into dump_->streams, which is not appended to after the loop
  // above.
  for (const StreamEntry& entry : dump_->streams) {
    bool seen = std::any_of(firsts.begin(), firsts.end(),
                            [&](const StreamEntry* first) { return first->type == entry.type; });
    if (!seen) {
      firsts.push_back(&entry);
    } else if (std::string(StreamName(entry.type)) != "stream") {
      Problem(std::string("a second ") + StreamName(entry.type) + " stream, ignored");
    }
  }
  // System info goes first, because Context reads dump_->system when a context's flags are 0.
  for (const StreamEntry* entry : firsts)
    if (entry->type == kSystemInfoStream) ReadStream(*entry);
  for (const StreamEntry* entry : firsts)
    if (entry->type != kSystemInfoStream) ReadStream(*entry);
  if (std::none_of(firsts.begin(), firsts.end(),
                   [](const StreamEntry* entry) { return entry->type == kThreadListStream; }))
    Problem("no thread list stream: the dump holds no threads to walk");
  // This runs before SortMemory, so sorting and overlap checks see the 32-bit starts and not
  // sign-extended ones.
  if (dump_->IsX86()) CutAddressesTo32Bits();
  SortMemory();
  // ModuleAt's upper_bound needs the modules ordered by base.
  std::sort(dump_->modules.begin(), dump_->modules.end(),
            [](const Module& a, const Module& b) { return a.base < b.base; });
}

void Reader::ReadStream(const StreamEntry& entry) {
  switch (entry.type) {
    case kThreadListStream: ThreadList(StreamBytes(entry)); break;
    case kModuleListStream: ModuleList(StreamBytes(entry)); break;
    case kMemoryListStream: MemoryList(StreamBytes(entry)); break;
    case kMemory64ListStream: Memory64List(StreamBytes(entry)); break;
    case kExceptionStream: ExceptionStream(StreamBytes(entry)); break;
    case kSystemInfoStream: SystemInfoStream(StreamBytes(entry)); break;
    case kMiscInfoStream: MiscInfoStream(StreamBytes(entry)); break;
    default: break;
  }
}

// When the RVA lies past the end, an empty view comes back; when the size runs past the end, the
// view is cut. For example, in a 1000-byte file a stream at 900 of 200 bytes yields 100 bytes.
ByteView Reader::StreamBytes(const StreamEntry& entry) {
  std::string what = std::string(StreamName(entry.type)) + " stream";
  if (entry.rva > file_.size()) {
    Problem(what + " at " + Hex(entry.rva) + " lies past the end of the file (" +
            std::to_string(file_.size()) + " bytes)");
    return ByteView();
  }
  if (!file_.Holds(entry.rva, entry.size)) {
    Problem(what + " at " + Hex(entry.rva) + " of " + std::to_string(entry.size) +
            " bytes runs past the end of the file (" + std::to_string(file_.size()) + " bytes)");
    return file_.Sub(entry.rva, file_.size() - entry.rva);
  }
  return file_.Sub(entry.rva, entry.size);
}

// For example, 100 available bytes with 16-byte records give a fit of 6; a count of 8 notes a
// problem and returns 6.
uint64_t Reader::FittingCount(uint64_t count, uint64_t available, uint32_t recordSize,
                              const char* what) {
  uint64_t fit = available / recordSize;
  if (count <= fit) return count;
  Problem(std::string("the dump claims ") + std::to_string(count) + " " + what + "; room for " +
          std::to_string(fit));
  return fit;
}

uint64_t Reader::ListCount(ByteView bytes, uint32_t recordSize, const char* stream,
                           const char* records, uint64_t* first) {
  uint32_t count = 0;
  *first = 4;
  if (!bytes.U32(0, &count)) {
    Problem(std::string(stream) + " stream too short for its count");
    return 0;
  }
  // 64-bit writers (Breakpad's macOS client among them) align the records to
  // 8 bytes: 4 bytes of padding follow the count.
  if (bytes.size() == 8 + uint64_t{count} * recordSize) *first = 8;
  return FittingCount(count, bytes.size() - *first, recordSize, records);
}

ByteView Reader::Location(uint32_t size, uint32_t rva, const std::string& what) {
  if (!file_.Holds(rva, size)) {
    Problem(what + " (" + std::to_string(size) + " bytes at " + Hex(rva) +
            ") runs past the end of the file");
    return ByteView();
  }
  return file_.Sub(rva, size);
}

// The prefix is a length in bytes, so 10 bytes are 5 UTF-16 units, and an odd last byte is
// dropped. The sum rva + 4 is taken in 64 bits so it cannot wrap.
bool Reader::ReadString(uint32_t rva, std::string* text, const std::string& what) {
  uint32_t bytes = 0;
  if (!file_.U32(rva, &bytes) || bytes > kMaxStringBytes || !file_.Holds(uint64_t{rva} + 4, bytes)) {
    Problem(what + " at " + Hex(rva) + " cannot be read");
    return false;
  }
  AppendUtf16LeAsUtf8(file_.data() + rva + 4, bytes / 2, text);
  return true;
}

// The CPU comes from the context's flags (an AMD64 context keeps them at
// 0x30, every other at 0); when they name none, from the system info.
std::optional<CpuContext> Reader::Context(uint32_t size, uint32_t rva, const std::string& what) {
  // A zero size means the record has no context.
  if (size == 0) return std::nullopt;
  ByteView bytes = Location(size, rva, what);
  if (bytes.size() == 0) return std::nullopt;
  CpuContext context;
  uint32_t amd64Flags = 0, flags = 0;
  // The AMD64 check comes first because an AMD64 context's flags sit at 0x30, so the word at 0
  // does not name its CPU.
  if (bytes.U32(0x30, &amd64Flags) && (amd64Flags & kContextCpuMask) == kContextAmd64 &&
      ParseAmd64Context(bytes, &context))
    return context;
  bytes.U32(0, &flags);
  uint32_t cpu = flags & kContextCpuMask;
  const uint16_t architecture = dump_->system ? dump_->system->processorArchitecture : kArchitectureUnknown;
  // Only when the flags name no CPU is the system's architecture used. AMD64 is chosen only if the
  // context is large enough to be one.
  if (cpu == 0) {
    if (architecture == kArchitectureAmd64 && size >= kAmd64ContextSize) cpu = kContextAmd64;
    if (architecture == kArchitectureX86) cpu = kContextX86;
    if (architecture == kArchitectureArm64 || architecture == kArchitectureArm64Old) cpu = kContextArm64;
  }
  if (cpu == kContextAmd64 && ParseAmd64Context(bytes, &context)) return context;
  if (cpu == kContextX86 && ParseX86Context(bytes, &context)) return context;
  // A context read as ARM64 that cannot be parsed is damage, reported with its size.
  if (cpu == kContextArm64 || cpu == kContextArm64Old) {
    if (ParseArm64Context(bytes, &context)) return context;
    Problem(what + ": an ARM64 context of " + std::to_string(bytes.size()) + " bytes is cut short (its registers take " +
            std::to_string(kArm64ContextRegistersSize) + ")");
    return std::nullopt;
  }
  // This is true when the flags name a CPU other than x86 and AMD64, or when they name none and
  // the system's architecture is neither. An ARM64 architecture has already set cpu above.
  bool otherCpu = cpu != 0 && cpu != kContextAmd64 && cpu != kContextX86;
  if (cpu == 0 && dump_->system)
    otherCpu = architecture != kArchitectureAmd64 && architecture != kArchitectureX86;
  if (otherCpu) {
    // A dump of another CPU is no damage; this reader just does not walk it.
    if (!otherCpuNoted_)
      Note("contexts of a CPU other than x86, x86-64 and ARM64 are not read (flags " + Hex(flags) + ")");
    otherCpuNoted_ = true;
    return std::nullopt;
  }
  // This is reached when a named x86 or AMD64 context fails to parse, or when the flags name no
  // CPU and there is no system info.
  Problem(what + ": a context of " + std::to_string(size) + " bytes with flags " +
          Hex(cpu == kContextAmd64 ? amd64Flags : flags) + " is neither an x86, an x86-64 nor an ARM64 context");
  return std::nullopt;
}

// A thread record holds the id at 0, the TEB at 16, the stack start at 24, the stack size and RVA
// at 32 and 36, and the context size and RVA at 40 and 44. ListCount keeps every record inside the
// view.
void Reader::ThreadList(ByteView bytes) {
  uint64_t first = 4;
  uint64_t n = ListCount(bytes, kThreadSize, "thread list", "threads", &first);
  dump_->threads.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t at = first + i * kThreadSize;
    Thread thread;
    thread.id = bytes.U32At(at);
    thread.teb = bytes.U64At(at + 16);
    std::string what = "thread " + std::to_string(thread.id);
    thread.stack.start = bytes.U64At(at + 24);
    uint32_t stackSize = bytes.U32At(at + 32), stackRva = bytes.U32At(at + 36);
    // A thread whose stack or context cannot be read is still kept, with an empty stack view or no
    // context.
    thread.stack.bytes = Location(stackSize, stackRva, what + "'s stack");
    thread.context = Context(bytes.U32At(at + 40), bytes.U32At(at + 44), what + "'s context");
    dump_->threads.push_back(thread);
  }
}

// A module record holds the base at 0, the size at 8, the checksum at 12, the timestamp at 16, the
// name RVA at 20, the fixed file info at 24 and the CodeView location at 76 and 80.
void Reader::ModuleList(ByteView bytes) {
  uint64_t first = 4;
  uint64_t n = ListCount(bytes, kModuleSize, "module list", "modules", &first);
  dump_->modules.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t at = first + i * kModuleSize;
    Module module;
    module.base = bytes.U64At(at);
    module.size = bytes.U32At(at + 8);
    module.checksum = bytes.U32At(at + 12);
    module.timeStamp = bytes.U32At(at + 16);
    std::string what = "module " + std::to_string(i);
    // A name that cannot be read leaves the name empty; the module is still kept.
    ReadString(bytes.U32At(at + 20), &module.name, what + "'s name");
    uint64_t fixed = at + 24;
    if (bytes.U32At(fixed) == kFixedFileInfoSignature) {
      // The file version's high and low words are split into four 16-bit parts; for example, ms
      // 0x000A0002 and ls 0x00030004 give 10.2.3.4.
      uint32_t ms = bytes.U32At(fixed + 8), ls = bytes.U32At(fixed + 12);
      module.hasVersion = true;
      module.version[0] = static_cast<uint16_t>(ms >> 16);
      module.version[1] = static_cast<uint16_t>(ms);
      module.version[2] = static_cast<uint16_t>(ls >> 16);
      module.version[3] = static_cast<uint16_t>(ls);
    }
    uint32_t cvSize = bytes.U32At(at + 76), cvRva = bytes.U32At(at + 80);
    // Fewer than 4 bytes cannot hold the CodeView signature.
    if (cvSize >= 4) {
      ByteView cv = Location(cvSize, cvRva, what + "'s CodeView record");
      if (cv.size() >= 4) {
        module.codeViewSignature = cv.U32At(0);
        uint64_t nameAt = 0;
        // An RSDS record holds a 16-byte GUID at 4, the age at 20 and the name from 24; an NB10
        // record holds the age at 12 and the name from 16.
        if (module.codeViewSignature == kCodeViewRsdsSignature && cv.size() >= 24) {
          std::copy(cv.data() + 4, cv.data() + 20, module.pdbGuid);
          module.pdbAge = cv.U32At(20);
          nameAt = 24;
        } else if (module.codeViewSignature == kCodeViewNb10 && cv.size() >= 16) {
          module.pdbAge = cv.U32At(12);
          nameAt = 16;
        }
        if (nameAt != 0) {
          const char* name = reinterpret_cast<const char*>(cv.data() + nameAt);
          size_t room = cv.size() - nameAt;
          // The name ends at the first NUL, or at the record's end when it has none.
          module.pdbName.assign(name, std::find(name, name + room, '\0'));
        }
      }
    }
    // For example, base 0xffffffffffff0000 with size 0x20000 wraps, so the module is dropped after
    // its fields were read.
    if (module.base + module.size < module.base) {
      Problem(what + "'s range wraps around the address space; ignored");
      continue;
    }
    dump_->modules.push_back(std::move(module));
  }
}

// A descriptor holds the start at 0, the size at 8 and the RVA at 12. The reserve adds to what a
// memory64 list may already have stored, since both lists fill the same vector.
void Reader::MemoryList(ByteView bytes) {
  uint64_t first = 4;
  uint64_t n = ListCount(bytes, kMemoryDescriptorSize, "memory list", "memory ranges", &first);
  dump_->memory.reserve(dump_->memory.size() + n);
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t at = first + i * kMemoryDescriptorSize;
    MemoryRange range;
    range.start = bytes.U64At(at);
    const uint32_t size = bytes.U32At(at + 8), rva = bytes.U32At(at + 12);
    // Writers store thousands of small ranges: the problem's text is made
    // only for a range that is not there.
    range.bytes = file_.Holds(rva, size) ? file_.Sub(rva, size)
                                         : Location(size, rva, "memory range at " + Hex(range.start));
    // Ranges with no bytes are dropped, whether they are empty or unreadable.
    if (range.bytes.size() != 0) dump_->memory.push_back(range);
  }
}

// The header holds a 64-bit count and a base RVA. The descriptors hold only a start and a size,
// because the ranges' bytes lie back to back from the base RVA. For example, with a base of 0x1000
// and sizes 0x2000 and 0x1000, the second range's bytes start at 0x3000.
void Reader::Memory64List(ByteView bytes) {
  uint64_t count = 0, rva = 0;
  if (!bytes.U64(0, &count) || !bytes.U64(8, &rva)) {
    Problem("memory64 list stream too short for its header");
    return;
  }
  uint64_t n = FittingCount(count, bytes.size() - 16, kMemory64DescriptorSize, "memory64 ranges");
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t at = 16 + i * kMemory64DescriptorSize;
    MemoryRange range;
    range.start = bytes.U64At(at);
    uint64_t size = bytes.U64At(at + 8);
    if (!file_.Holds(rva, size)) {
      Problem("memory64 range at " + Hex(range.start) + " (" + std::to_string(size) +
              " bytes) runs past the end of the file; the ranges after it are not read");
      // Every later RVA depends on this size, so the ranges after it cannot be located.
      break;
    }
    range.bytes = file_.Sub(rva, size);
    rva += size;
    // A zero-size range moves the RVA by nothing and is not stored.
    if (size != 0) dump_->memory.push_back(range);
  }
}

// The record holds the thread id at 0, the code at 8, the flags at 12, the address at 24, the
// parameter count at 32, the parameters from 40 and the context location at 160 and 164.
void Reader::ExceptionStream(ByteView bytes) {
  if (!bytes.Holds(0, kExceptionStreamSize)) {
    Problem("exception stream too short (" + std::to_string(bytes.size()) + " bytes)");
    return;
  }
  Exception exception;
  exception.threadId = bytes.U32At(0);
  exception.code = bytes.U32At(8);
  exception.flags = bytes.U32At(12);
  exception.address = bytes.U64At(24);
  uint32_t parameters = bytes.U32At(32);
  if (parameters > kMaxExceptionParameters) {
    Problem("the exception claims " + std::to_string(parameters) + " parameters; at most 15 exist");
    // Parameters beyond 15 would overlap the context location, so the count is clamped and the
    // first 15 are still read.
    parameters = kMaxExceptionParameters;
  }
  for (uint32_t i = 0; i < parameters; ++i) exception.parameters.push_back(bytes.U64At(40 + 8 * i));
  exception.context = Context(bytes.U32At(160), bytes.U32At(164), "the exception's context");
  dump_->exception = exception;
}

// CPU vendor and version are read from offsets 32 and 44, inside the 56-byte minimum.
void Reader::SystemInfoStream(ByteView bytes) {
  if (!bytes.Holds(0, kSystemInfoSize)) {
    Problem("system info stream too short (" + std::to_string(bytes.size()) + " bytes)");
    return;
  }
  SystemInfo info;
  info.processorArchitecture = bytes.U16At(0);
  info.processorLevel = bytes.U16At(2);
  info.processorRevision = bytes.U16At(4);
  info.processorCount = bytes.data()[6];
  info.productType = bytes.data()[7];
  info.majorVersion = bytes.U32At(8);
  info.minorVersion = bytes.U32At(12);
  info.buildNumber = bytes.U32At(16);
  info.platformId = bytes.U32At(20);
  uint32_t csd = bytes.U32At(24);
  // An RVA of 0 means no service-pack string.
  if (csd != 0) ReadString(csd, &info.servicePack, "the service pack name");
  const char* vendor = reinterpret_cast<const char*>(bytes.data() + 32);
  // The vendor takes up to 12 bytes and stops at a NUL, if there is one.
  info.cpuVendor.assign(vendor, std::find(vendor, vendor + 12, '\0'));
  info.cpuVersion = bytes.U32At(44);
  dump_->system = info;
}

// The record holds its own size at 0 and its flags at 4; the process id sits at 8 and the three
// process times at 12, 16 and 20. Each is read only when its flag bit is set and the stream holds
// it. The size field itself is not consulted.
void Reader::MiscInfoStream(ByteView bytes) {
  constexpr uint32_t kProcessId = 1, kProcessTimes = 2;
  uint32_t size = 0, flags = 0;
  if (!bytes.U32(0, &size) || !bytes.U32(4, &flags)) {
    Problem("misc info stream too short");
    return;
  }
  MiscInfo misc;
  if ((flags & kProcessId) && bytes.U32(8, &misc.processId)) misc.hasProcessId = true;
  if ((flags & kProcessTimes) && bytes.Holds(12, 12)) {
    misc.hasProcessTimes = true;
    misc.processCreateTime = bytes.U32At(12);
    misc.processUserTime = bytes.U32At(16);
    misc.processKernelTime = bytes.U32At(20);
  }
  dump_->misc = misc;
}

// A 32-bit writer may sign-extend addresses of 0x80000000 and above to 64
// bits (0xffffffff80001000); the process never saw more than 32 bits.
void Reader::CutAddressesTo32Bits() {
  // For example, 0xffffffff80001000 becomes 0x80001000. Module sizes and range lengths are
  // lengths, not addresses, so they are left as they are.
  auto cut = [](uint64_t* address) { *address &= 0xFFFFFFFFu; };
  if (dump_->exception) {
    cut(&dump_->exception->address);
    for (uint64_t& parameter : dump_->exception->parameters) cut(&parameter);
  }
  for (Thread& thread : dump_->threads) {
    cut(&thread.teb);
    cut(&thread.stack.start);
  }
  for (Module& module : dump_->modules) cut(&module.base);
  for (MemoryRange& range : dump_->memory) cut(&range.start);
}

// Sorted by start, without overlaps, so that an address reads the same bytes
// whichever way it is looked up. Of ranges that overlap, the first in the
// file is kept: writers store some memory twice (Wine, 256 bytes around each
// thread's instruction pointer: two threads idle in one system call give the
// same range twice), which is noted, not taken for damage.
void Reader::SortMemory() {
  std::vector<MemoryRange>& memory = dump_->memory;
  // A range ending exactly at the top also counts: start 0xfffffffffffff000 with 0x1000 bytes sums
  // to 0 and is dropped.
  memory.erase(std::remove_if(memory.begin(), memory.end(), [this](const MemoryRange& range) {
    if (range.start + range.bytes.size() >= range.start) return false;
    Problem("memory range at " + Hex(range.start) + " wraps around the address space; ignored");
    return true;
  }), memory.end());
  // Dumps hold tens of thousands of ranges, nearly always apart from each
  // other but for exact repeats: their order is sorted (file order among
  // equal starts) and swept once. A range that overlaps another only in part
  // takes the slow path, which keeps the first in the file whatever the
  // starts' order.
  std::vector<uint32_t> order(memory.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // stable_sort keeps file order among equal starts, so the first stored copy of a repeat is the
  // one kept.
  std::stable_sort(order.begin(), order.end(),
                   [&memory](uint32_t a, uint32_t b) { return memory[a].start < memory[b].start; });
  std::vector<MemoryRange> kept;
  kept.reserve(memory.size());
  uint64_t repeats = 0;
  for (uint32_t index : order) {
    const MemoryRange& range = memory[index];
    // Each kept range ends before the next begins, so an overlap can only be with the last one
    // kept.
    if (!kept.empty() && range.start < kept.back().start + kept.back().bytes.size()) {
      if (range.start == kept.back().start && range.bytes.size() == kept.back().bytes.size()) {
        ++repeats;
        continue;
      }
      // Dropping a partial overlap here would keep whichever range starts lower, not the first in
      // the file. For example, file order A [0x2000, 0x3000) then B [0x1000, 0x2800) sorts B
      // first. dump_->memory is still in file order, because it is replaced only at the end.
      KeepFirstOfOverlaps();
      return;
    }
    kept.push_back(range);
  }
  NoteRepeats(repeats);
  memory = std::move(kept);
}

// Walks the ranges in file order and keeps each one that overlaps none kept so far. Kept ranges
// never overlap, so only the kept range at lower_bound and the one before it can overlap a new
// one. The map then yields the ranges in start order.
void Reader::KeepFirstOfOverlaps() {
  std::map<uint64_t, MemoryRange> kept;  // by start
  uint64_t repeats = 0;
  for (const MemoryRange& range : dump_->memory) {
    uint64_t end = range.start + range.bytes.size();
    auto after = kept.lower_bound(range.start);
    const MemoryRange* overlapped = nullptr;
    if (after != kept.end() && after->first < end) overlapped = &after->second;
    if (after != kept.begin()) {
      const MemoryRange& before = std::prev(after)->second;
      if (before.start + before.bytes.size() > range.start) overlapped = &before;
    }
    if (overlapped == nullptr) {
      kept.emplace(range.start, range);
    } else if (overlapped->start == range.start && overlapped->bytes.size() == range.bytes.size()) {
      // Exact repeats are counted and noted once, in total; every other overlap gets its own note.
      ++repeats;
    } else {
      Note("memory range at " + Hex(range.start) + " (" + std::to_string(range.bytes.size()) +
           " bytes) overlaps the range at " + Hex(overlapped->start) + "; the first is kept");
    }
  }
  NoteRepeats(repeats);
  dump_->memory.clear();
  for (auto& entry : kept) dump_->memory.push_back(entry.second);
}

// For example, 3 gives "3 memory ranges stored again (same start and size); the first of each is
// kept".
void Reader::NoteRepeats(uint64_t repeats) {
  if (repeats != 0)
    Note(std::to_string(repeats) + " memory range" + (repeats == 1 ? "" : "s") +
         " stored again (same start and size); the first of each is kept");
}

}  // namespace

// Either slash separates, so "C:\app\x.dll" and "/lib/x.so" give "x.dll" and "x.so"; a name
// without one is returned whole.
std::string Module::FileName() const {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// upper_bound finds the first module whose base lies above the address, so only the one before it
// can hold the address. The unsigned difference tests address < base + size without computing base
// + size.
const Module* Minidump::ModuleAt(uint64_t address) const {
  auto after = std::upper_bound(modules.begin(), modules.end(), address,
                                [](uint64_t a, const Module& m) { return a < m.base; });
  if (after == modules.begin()) return nullptr;
  const Module& module = *(after - 1);
  return address - module.base < module.size ? &module : nullptr;
}

// The system info decides when present; otherwise the exception context's CPU does, and without
// either the dump is not taken for x86.
bool Minidump::IsX86() const {
  if (system) return system->processorArchitecture == kArchitectureX86;
  return exception && exception->context && exception->context->cpu == Cpu::kX86;
}

bool Minidump::IsArm64() const {
  if (system) return system->processorArchitecture == kArchitectureArm64 ||
                     system->processorArchitecture == kArchitectureArm64Old;
  return exception && exception->context && exception->context->cpu == Cpu::kArm64;
}

// A linear scan; when ids repeat, the first thread listed is returned.
const Thread* Minidump::FindThread(uint32_t id) const {
  for (const Thread& thread : threads)
    if (thread.id == id) return &thread;
  return nullptr;
}

namespace {

// An address below the range gives false; above it, the view's bounded read decides whether all of
// the value lies in the range. Only 8-byte and 4-byte types reach this.
template <class T>
bool ReadFrom(const MemoryRange& range, uint64_t address, T* value) {
  if (address < range.start) return false;
  if constexpr (sizeof(T) == 8) return range.bytes.U64(address - range.start, value);
  else return range.bytes.U32(address - range.start, value);
}

template <class T>
bool Read(const Minidump& dump, uint64_t address, T* value, const Thread* thread) {
  // The thread's stack is tried first, so its bytes win over any memory range that covers the same
  // address.
  if (thread != nullptr && ReadFrom(thread->stack, address, value)) return true;
  auto after = std::upper_bound(dump.memory.begin(), dump.memory.end(), address,
                                [](uint64_t a, const MemoryRange& r) { return a < r.start; });
  // A value that straddles two adjacent ranges is not read, because only the range starting at or
  // below the address is looked at.
  return after != dump.memory.begin() && ReadFrom(*(after - 1), address, value);
}

}  // namespace

bool Minidump::ReadU64(uint64_t address, uint64_t* value, const Thread* thread) const {
  return Read(*this, address, value, thread);
}

bool Minidump::ReadU32(uint64_t address, uint32_t* value, const Thread* thread) const {
  return Read(*this, address, value, thread);
}

// Callers tell damage apart by `valid`, which Run sets only after the signature and version match,
// and by the problems list.
Minidump Parse(ByteView file) {
  Minidump dump;
  Reader(file, &dump).Run();
  return dump;
}

}  // namespace minidump
