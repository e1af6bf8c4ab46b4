// Minidump: what a Windows minidump file holds, read without any Windows
// header: the stream directory, system info, the exception with its context,
// the threads with their contexts and stacks, the modules, the memory lists
// and the misc info.
//
// Every count, size and offset is checked against the file before it is
// used. A cut or damaged dump gives whatever can be read; each thing that
// could not be read is named in `problems`, in the order met. What real
// writers do that is odd but harmless is read: list streams padded after
// their count (64-bit writers), memory ranges stored twice or overlapping
// (named in `notes`), 32-bit addresses sign-extended (cut to 32 bits). Nothing is
// allocated from a count the file has not shown room for. The views into the
// file (stack and memory bytes) point into the caller's buffer, which must
// outlive the Minidump.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readers/dump/byte_view.h"
#include "readers/dump/cpu_context.h"

namespace minidump {

// Stream types this reader knows.
enum StreamType : uint32_t {
  kThreadListStream = 3,
  kModuleListStream = 4,
  kMemoryListStream = 5,
  kExceptionStream = 6,
  kSystemInfoStream = 7,
  kMemory64ListStream = 9,
  kMiscInfoStream = 15,
};

// The CodeView record of a module built with a PDB or a linker build id: "RSDS".
constexpr uint32_t kCodeViewRsdsSignature = 0x53445352;

struct StreamEntry {
  uint32_t type = 0;
  uint32_t size = 0;
  uint32_t rva = 0;
};

struct SystemInfo {
  uint16_t processorArchitecture = 0;  // 0: x86, 9: AMD64, 12 (Breakpad's older clients: 0x8003): ARM64
  uint16_t processorLevel = 0;
  uint16_t processorRevision = 0;
  uint8_t processorCount = 0;
  uint8_t productType = 0;
  // platformId: 2 Windows NT, 0x8101 macOS, 0x8201 Linux, ...
  uint32_t majorVersion = 0, minorVersion = 0, buildNumber = 0, platformId = 0;
  std::string servicePack;  // CSD version, UTF-8
  std::string cpuVendor;    // "GenuineIntel", ... (meaningful for x86 only)
  uint32_t cpuVersion = 0;  // CPUID 1 EAX: family, model, stepping (x86 only)
};

struct Exception {
  uint32_t threadId = 0;
  uint32_t code = 0;
  uint32_t flags = 0;
  uint64_t address = 0;
  std::vector<uint64_t> parameters;  // at most 15
  std::optional<CpuContext> context;
};

struct MemoryRange {
  uint64_t start = 0;
  ByteView bytes;  // inside the file; fewer than declared when the file is cut
};

struct Thread {
  uint32_t id = 0;
  uint64_t teb = 0;
  std::optional<CpuContext> context;
  MemoryRange stack;
};

struct Module {
  uint64_t base = 0;
  uint32_t size = 0;
  uint32_t checksum = 0;
  uint32_t timeStamp = 0;
  std::string name;  // full path as the dump gives it, UTF-8
  bool hasVersion = false;
  uint16_t version[4] = {};  // file version from the fixed version info
  uint32_t codeViewSignature = 0;  // 0 when there is no CodeView record; kCodeViewRsdsSignature
  std::string pdbName;             // RSDS/NB10 PDB name
  uint8_t pdbGuid[16] = {};        // RSDS
  uint32_t pdbAge = 0;

  uint64_t end() const { return base + size; }
  // The file name part of `name` (after the last "\" or "/").
  std::string FileName() const;
};

struct MiscInfo {
  bool hasProcessId = false;
  uint32_t processId = 0;
  bool hasProcessTimes = false;
  uint32_t processCreateTime = 0;  // seconds since 1970, UTC
  uint32_t processUserTime = 0, processKernelTime = 0;  // seconds
};

struct Minidump {
  bool valid = false;  // header read: the file is a minidump
  uint32_t timeStamp = 0;
  uint64_t flags = 0;
  std::vector<StreamEntry> streams;
  std::optional<SystemInfo> system;
  std::optional<Exception> exception;
  std::vector<Thread> threads;
  std::vector<Module> modules;        // in base order
  std::vector<MemoryRange> memory;    // from both memory lists, in start order, not overlapping
  std::optional<MiscInfo> misc;
  std::vector<std::string> problems;  // damage: what could not be read
  std::vector<std::string> notes;     // read, but worth saying

  // Whether the dump is of a 32-bit x86 process: by its system info, else by
  // the exception's context. Its addresses are 32-bit.
  bool IsX86() const;
  // Whether it is of an ARM64 process, told the same way.
  bool IsArm64() const;

  // The module whose range holds address, or null.
  const Module* ModuleAt(uint64_t address) const;
  // The thread of that id, or null.
  const Thread* FindThread(uint32_t id) const;
  // Reads 8 bytes at a process address from the thread's stack or the memory
  // lists; false when the dump does not hold them.
  bool ReadU64(uint64_t address, uint64_t* value, const Thread* thread = nullptr) const;
  bool ReadU32(uint64_t address, uint32_t* value, const Thread* thread = nullptr) const;
};

// Reads a dump from its bytes (which must stay alive while the result is used).
Minidump Parse(ByteView file);

}  // namespace minidump
