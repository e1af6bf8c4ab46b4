#include "dump/minidump.h"

#include <algorithm>
#include <cstdio>

#include "log/utf16_to_utf8.h"

namespace minidump {

namespace {

constexpr uint32_t kSignature = 0x504D444D;  // "MDMP"
constexpr uint16_t kVersion = 0xA793;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDirectoryEntrySize = 12;
constexpr uint32_t kThreadSize = 48;
constexpr uint32_t kModuleSize = 108;
constexpr uint32_t kMemoryDescriptorSize = 16;
constexpr uint32_t kMemory64DescriptorSize = 16;
constexpr uint32_t kExceptionStreamSize = 168;
constexpr uint32_t kSystemInfoSize = 56;
constexpr uint32_t kMaxExceptionParameters = 15;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t kCodeViewNb10 = 0x3031424E;  // "NB10"
// A module name longer than this is not a path any system writes.
constexpr uint32_t kMaxStringBytes = 64 * 1024;

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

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

class Reader {
 public:
  Reader(ByteView file, Minidump* dump) : file_(file), dump_(dump) {}

  void Run();

 private:
  void Problem(const std::string& text) { dump_->problems.push_back(text); }
  // The stream's bytes, cut to what the file holds (with a problem noted).
  ByteView StreamBytes(const StreamEntry& entry);
  // How many records of `recordSize` fit in `available` bytes; notes a
  // problem when fewer than `count` do.
  uint64_t FittingCount(uint64_t count, uint64_t available, uint32_t recordSize, const char* what);
  // The records of a list stream that opens with a 32-bit count: how many of
  // `recordSize` fit behind the count (0, with a problem noted, when the
  // stream cannot even hold the count).
  uint64_t ListCount(ByteView bytes, uint32_t recordSize, const char* stream, const char* records);
  // A location descriptor's bytes, or an empty view with a problem noted.
  ByteView Location(uint32_t size, uint32_t rva, const std::string& what);
  bool ReadString(uint32_t rva, std::string* text, const std::string& what);
  std::optional<CpuContext> Context(uint32_t size, uint32_t rva, const std::string& what);

  void ThreadList(ByteView bytes);
  void ModuleList(ByteView bytes);
  void MemoryList(ByteView bytes);
  void Memory64List(ByteView bytes);
  void ExceptionStream(ByteView bytes);
  void SystemInfoStream(ByteView bytes);
  void MiscInfoStream(ByteView bytes);
  void SortMemory();

  ByteView file_;
  Minidump* dump_;
};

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
  if ((version & 0xFFFF) != kVersion) {
    Problem("unknown minidump version " + Hex(version & 0xFFFF));
    return;
  }
  dump_->valid = true;
  dump_->timeStamp = file_.U32At(20);
  dump_->flags = file_.U64At(24);
  if (count != 0 && directory >= file_.size()) {
    Problem("the stream directory at " + Hex(directory) + " lies past the end of the file (" +
            std::to_string(file_.size()) + " bytes)");
    return;
  }
  uint64_t available = file_.size() - directory;
  uint64_t entries = FittingCount(count, available, kDirectoryEntrySize, "stream directory entries");
  for (uint64_t i = 0; i < entries; ++i) {
    uint64_t at = directory + i * kDirectoryEntrySize;
    dump_->streams.push_back({file_.U32At(at), file_.U32At(at + 4), file_.U32At(at + 8)});
  }
  // Each kind is read once, from its first stream; later duplicates are named.
  std::vector<uint32_t> seen;
  for (const StreamEntry& entry : dump_->streams) {
    if (std::find(seen.begin(), seen.end(), entry.type) != seen.end()) {
      if (std::string(StreamName(entry.type)) != "stream")
        Problem(std::string("a second ") + StreamName(entry.type) + " stream, ignored");
      continue;
    }
    seen.push_back(entry.type);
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
  SortMemory();
  std::sort(dump_->modules.begin(), dump_->modules.end(),
            [](const Module& a, const Module& b) { return a.base < b.base; });
}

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

uint64_t Reader::FittingCount(uint64_t count, uint64_t available, uint32_t recordSize,
                              const char* what) {
  uint64_t fit = available / recordSize;
  if (count <= fit) return count;
  Problem(std::string("the dump claims ") + std::to_string(count) + " " + what + "; room for " +
          std::to_string(fit));
  return fit;
}

uint64_t Reader::ListCount(ByteView bytes, uint32_t recordSize, const char* stream,
                           const char* records) {
  uint32_t count = 0;
  if (!bytes.U32(0, &count)) {
    Problem(std::string(stream) + " stream too short for its count");
    return 0;
  }
  return FittingCount(count, bytes.size() - 4, recordSize, records);
}

ByteView Reader::Location(uint32_t size, uint32_t rva, const std::string& what) {
  if (!file_.Holds(rva, size)) {
    Problem(what + " (" + std::to_string(size) + " bytes at " + Hex(rva) +
            ") runs past the end of the file");
    return ByteView();
  }
  return file_.Sub(rva, size);
}

bool Reader::ReadString(uint32_t rva, std::string* text, const std::string& what) {
  uint32_t bytes = 0;
  if (!file_.U32(rva, &bytes) || bytes > kMaxStringBytes || !file_.Holds(uint64_t{rva} + 4, bytes)) {
    Problem(what + " at " + Hex(rva) + " cannot be read");
    return false;
  }
  AppendUtf16LeAsUtf8(file_.data() + rva + 4, bytes / 2, text);
  return true;
}

std::optional<CpuContext> Reader::Context(uint32_t size, uint32_t rva, const std::string& what) {
  if (size == 0) return std::nullopt;
  CpuContext context;
  if (size < kAmd64ContextSize) {
    Problem(what + ": a context of " + std::to_string(size) + " bytes is not an x86-64 context");
    return std::nullopt;
  }
  if (!ParseAmd64Context(Location(size, rva, what), &context)) return std::nullopt;
  return context;
}

void Reader::ThreadList(ByteView bytes) {
  uint64_t n = ListCount(bytes, kThreadSize, "thread list", "threads");
  dump_->threads.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t at = 4 + i * kThreadSize;
    Thread thread;
    thread.id = bytes.U32At(at);
    thread.teb = bytes.U64At(at + 16);
    std::string what = "thread " + std::to_string(thread.id);
    thread.stack.start = bytes.U64At(at + 24);
    uint32_t stackSize = bytes.U32At(at + 32), stackRva = bytes.U32At(at + 36);
    thread.stack.bytes = Location(stackSize, stackRva, what + "'s stack");
    thread.context = Context(bytes.U32At(at + 40), bytes.U32At(at + 44), what + "'s context");
    dump_->threads.push_back(thread);
  }
}

void Reader::ModuleList(ByteView bytes) {
  uint64_t n = ListCount(bytes, kModuleSize, "module list", "modules");
  dump_->modules.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t at = 4 + i * kModuleSize;
    Module module;
    module.base = bytes.U64At(at);
    module.size = bytes.U32At(at + 8);
    module.checksum = bytes.U32At(at + 12);
    module.timeStamp = bytes.U32At(at + 16);
    std::string what = "module " + std::to_string(i);
    ReadString(bytes.U32At(at + 20), &module.name, what + "'s name");
    uint64_t fixed = at + 24;
    if (bytes.U32At(fixed) == kFixedFileInfoSignature) {
      uint32_t ms = bytes.U32At(fixed + 8), ls = bytes.U32At(fixed + 12);
      module.hasVersion = true;
      module.version[0] = static_cast<uint16_t>(ms >> 16);
      module.version[1] = static_cast<uint16_t>(ms);
      module.version[2] = static_cast<uint16_t>(ls >> 16);
      module.version[3] = static_cast<uint16_t>(ls);
    }
    uint32_t cvSize = bytes.U32At(at + 76), cvRva = bytes.U32At(at + 80);
    if (cvSize >= 4) {
      ByteView cv = Location(cvSize, cvRva, what + "'s CodeView record");
      if (cv.size() >= 4) {
        module.codeViewSignature = cv.U32At(0);
        uint64_t nameAt = 0;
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
          module.pdbName.assign(name, std::find(name, name + room, '\0'));
        }
      }
    }
    if (module.base + module.size < module.base) {
      Problem(what + "'s range wraps around the address space; ignored");
      continue;
    }
    dump_->modules.push_back(std::move(module));
  }
}

void Reader::MemoryList(ByteView bytes) {
  uint64_t n = ListCount(bytes, kMemoryDescriptorSize, "memory list", "memory ranges");
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t at = 4 + i * kMemoryDescriptorSize;
    MemoryRange range;
    range.start = bytes.U64At(at);
    range.bytes = Location(bytes.U32At(at + 8), bytes.U32At(at + 12),
                           "memory range at " + Hex(range.start));
    if (range.bytes.size() != 0) dump_->memory.push_back(range);
  }
}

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
      break;
    }
    range.bytes = file_.Sub(rva, size);
    rva += size;
    if (size != 0) dump_->memory.push_back(range);
  }
}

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
    parameters = kMaxExceptionParameters;
  }
  for (uint32_t i = 0; i < parameters; ++i) exception.parameters.push_back(bytes.U64At(40 + 8 * i));
  exception.context = Context(bytes.U32At(160), bytes.U32At(164), "the exception's context");
  dump_->exception = exception;
}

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
  if (csd != 0) ReadString(csd, &info.servicePack, "the service pack name");
  const char* vendor = reinterpret_cast<const char*>(bytes.data() + 32);
  info.cpuVendor.assign(vendor, std::find(vendor, vendor + 12, '\0'));
  info.cpuVersion = bytes.U32At(44);
  dump_->system = info;
}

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

// Sorted by start; a range that overlaps one before it is dropped, so that an
// address reads the same bytes whichever way it is looked up.
void Reader::SortMemory() {
  std::vector<MemoryRange>& memory = dump_->memory;
  std::stable_sort(memory.begin(), memory.end(),
                   [](const MemoryRange& a, const MemoryRange& b) { return a.start < b.start; });
  std::vector<MemoryRange> kept;
  for (const MemoryRange& range : memory) {
    if (range.start + range.bytes.size() < range.start) {
      Problem("memory range at " + Hex(range.start) + " wraps around the address space; ignored");
      continue;
    }
    if (!kept.empty()) {
      const MemoryRange& last = kept.back();
      if (range.start < last.start + last.bytes.size()) {
        Problem("memory range at " + Hex(range.start) + " overlaps the range at " +
                Hex(last.start) + "; ignored");
        continue;
      }
    }
    kept.push_back(range);
  }
  memory.swap(kept);
}

}  // namespace

std::string Module::FileName() const {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

const Module* Minidump::ModuleAt(uint64_t address) const {
  auto after = std::upper_bound(modules.begin(), modules.end(), address,
                                [](uint64_t a, const Module& m) { return a < m.base; });
  if (after == modules.begin()) return nullptr;
  const Module& module = *(after - 1);
  return address - module.base < module.size ? &module : nullptr;
}

const Thread* Minidump::FindThread(uint32_t id) const {
  for (const Thread& thread : threads)
    if (thread.id == id) return &thread;
  return nullptr;
}

namespace {

bool ReadFrom(const MemoryRange& range, uint64_t address, uint64_t* value) {
  if (address < range.start) return false;
  return range.bytes.U64(address - range.start, value);
}

}  // namespace

bool Minidump::ReadU64(uint64_t address, uint64_t* value, const Thread* thread) const {
  if (thread != nullptr && ReadFrom(thread->stack, address, value)) return true;
  auto after = std::upper_bound(memory.begin(), memory.end(), address,
                                [](uint64_t a, const MemoryRange& r) { return a < r.start; });
  return after != memory.begin() && ReadFrom(*(after - 1), address, value);
}

Minidump Parse(ByteView file) {
  Minidump dump;
  Reader(file, &dump).Run();
  return dump;
}

}  // namespace minidump
