// Small files made byte by byte for the dump reader's tests: minidumps with
// chosen streams, PE images with chosen unwind information, and the real
// dumps the fault host left (fault_host.cpp, made by make_fault_dumps.sh).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace dumptest {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes* bytes, size_t at, uint16_t value);
void PutU32(Bytes* bytes, size_t at, uint32_t value);
void PutU64(Bytes* bytes, size_t at, uint64_t value);
void AppendU32(Bytes* bytes, uint32_t value);
void AppendU64(Bytes* bytes, uint64_t value);

// A minidump assembled from streams: the header, the directory right after
// it, then each stream's bytes. `rva` of a stream is known once added, so
// streams can point at data added before them.
class DumpBuilder {
 public:
  DumpBuilder();
  // Appends raw data (aligned to 8) and returns its offset.
  uint32_t Data(const Bytes& data);
  void Stream(uint32_t type, const Bytes& data);
  // Appends a MINIDUMP_STRING (its size, then UTF-16) of ASCII text and returns its offset.
  uint32_t Text(const std::string& ascii);
  // Directory entry pointing anywhere (for damaged dumps).
  void RawEntry(uint32_t type, uint32_t size, uint32_t rva);
  Bytes Build() const;

 private:
  struct Entry { uint32_t type, size, rva; };
  Bytes body_;  // everything after the header and directory, laid out from kBodyStart
  std::vector<Entry> entries_;
};

// Offset in a built dump where the data after the directory starts (room for
// 16 directory entries).
constexpr uint32_t kBodyStart = 32 + 16 * 12;

// A thread list stream claiming `claimed` threads, holding one record per
// (id, context rva) (a context of `contextSize` bytes, or none for rva 0).
Bytes ThreadList(const std::vector<std::pair<uint32_t, uint32_t>>& idAndContextRva, uint32_t claimed,
                 uint32_t contextSize = 0x4d0);
// Sets the stack (start, size, rva) of the thread record `index` of a thread list.
void SetThreadStack(Bytes* threadList, size_t index, uint64_t start, uint32_t size, uint32_t rva);
// A module list stream of (base, size, name rva) records.
Bytes ModuleList(const std::vector<std::tuple<uint64_t, uint32_t, uint32_t>>& modules);
// A system info stream of the architecture (0 x86, 9 AMD64, 12 ARM64) and
// platform (2 Windows NT, 0x8101 macOS, 0x8201 Linux, ...).
Bytes SystemInfo(uint16_t architecture, uint32_t platform);
// An exception stream: thread, code, address, and the context (size, rva).
Bytes ExceptionStream(uint32_t threadId, uint32_t code, uint64_t address, uint32_t contextSize, uint32_t contextRva);
// A memory list stream of (start, size, rva) ranges.
Bytes MemoryList(const std::vector<std::tuple<uint64_t, uint32_t, uint32_t>>& ranges);

// An AMD64 context with the given rip and rsp (other registers as given).
Bytes Context(uint64_t rip, uint64_t rsp, uint64_t rbp = 0);
// An x86 context (716 bytes) with the given eip, esp and ebp; `flags` as stored.
Bytes X86Context(uint32_t eip, uint32_t esp, uint32_t ebp, uint32_t flags = 0x1001F);

// An ARM64 context with the given pc, sp, frame pointer (x29) and link
// register (x30): Windows' layout (0x390 bytes, as Crashpad and Breakpad
// write it), or with `old` that of Breakpad's older clients (0x31c bytes,
// 64-bit flags).
Bytes Arm64Context(uint64_t pc, uint64_t sp, uint64_t fp, uint64_t lr, bool old = false);

// A minimal PE32+ image with one executable section at rva 0x1000: `pdata`
// entries (begin, end, unwind rva) and `section` bytes, placed at the start
// of the section; the exception directory points at the pdata placed at
// `pdataRva`.
struct PeFunction {
  uint32_t begin, end, unwindInfo;
};
Bytes MakePe(uint32_t sizeOfImage, uint32_t timeStamp, const Bytes& section, uint32_t pdataRva,
             uint32_t pdataCount);

constexpr uint32_t kSectionRva = 0x1000;

// A PE32+ image (or split debug file: objcopy keeps the headers) that holds
// a debug directory with `codeView` (an RSDS record; none when empty) and,
// unless `debugLink` is empty, a .gnu_debuglink section naming it with its
// CRC-32, named through the COFF string table as MinGW's tools write it.
Bytes MakePeWithDebugInfo(uint32_t timeStamp, const Bytes& codeView, const std::string& debugLink,
                          uint32_t debugLinkCrc);
// An RSDS record of that GUID (16 bytes as stored) and age, without a PDB name.
Bytes RsdsRecord(uint8_t guidFill, uint32_t age);

// Where the cross build's make_fault_dumps test leaves the real dumps, as this
// program sees it.
std::filesystem::path FaultDumpsRoot();
// The real dump of a fault kind and its folder ("<dumps>/<kind>"); empty when
// the cross build has not made it.
std::filesystem::path FaultDumpFolder(const std::string& kind);
std::filesystem::path FaultDump(const std::string& kind);
// The value of "name=value" in the host's output (host.out).
std::string HostValue(const std::string& kind, const std::string& name);

// A real dump another program wrote, from the folder beside the checkout
// that CI provides (../shared/dumps, with its SOURCES.md).
std::filesystem::path RealDump(const std::string& name);

Bytes ReadFile(const std::filesystem::path& path);

}  // namespace dumptest
