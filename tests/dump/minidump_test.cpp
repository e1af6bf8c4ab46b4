// Also covers cpu_context.cpp, access_detail.cpp, system_text.cpp
#include "readers/dump/minidump.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dump_bytes.h"
#include "readers/dump/access_detail.h"
#include "readers/dump/dump_analysis.h"
#include "readers/dump/system_text.h"

namespace {

using dumptest::AppendU32;
using dumptest::AppendU64;
using dumptest::Bytes;
using dumptest::DumpBuilder;
using dumptest::MemoryList;
using dumptest::SystemInfo;
using dumptest::ThreadList;

minidump::Minidump ParseBytes(const Bytes& bytes) { return minidump::Parse(ByteView(bytes.data(), bytes.size())); }

bool HasProblem(const minidump::Minidump& dump, const std::string& part) {
  return std::any_of(dump.problems.begin(), dump.problems.end(),
                     [&](const std::string& problem) { return problem.find(part) != std::string::npos; });
}

std::string Problems(const minidump::Minidump& dump) {
  std::string all;
  for (const std::string& problem : dump.problems) all += problem + "; ";
  return all;
}

// 4 bytes of padding after a list stream's count, as 64-bit writers store it.
Bytes Padded(Bytes list) {
  list.insert(list.begin() + 4, 4, 0);
  return list;
}

// A well-formed small dump: one thread with a context, an exception on it,
// one memory range.
Bytes GoodDump() {
  DumpBuilder builder;
  uint32_t context = builder.Data(dumptest::Context(0x401000, 0x10000));
  uint32_t stack = builder.Data(Bytes(64, 0xAB));
  builder.Stream(minidump::kThreadListStream, ThreadList({{77, context}}, 1));
  builder.Stream(minidump::kMemoryListStream, MemoryList({{0x10000, 64, stack}}));
  Bytes exception(168, 0);
  dumptest::PutU32(&exception, 0, 77);
  dumptest::PutU32(&exception, 8, 0xC0000005);
  dumptest::PutU64(&exception, 24, 0x401000);
  dumptest::PutU32(&exception, 32, 2);
  dumptest::PutU64(&exception, 40, 1);
  dumptest::PutU64(&exception, 48, 0x10);
  dumptest::PutU32(&exception, 160, 0x4d0);
  dumptest::PutU32(&exception, 164, context);
  builder.Stream(minidump::kExceptionStream, exception);
  return builder.Build();
}

TEST(Minidump, ReadsAWellFormedDumpWithoutProblems) {
  Bytes bytes = GoodDump();
  minidump::Minidump dump = ParseBytes(bytes);
  ASSERT_TRUE(dump.valid);
  EXPECT_TRUE(dump.problems.empty()) << Problems(dump);
  ASSERT_EQ(dump.threads.size(), 1u);
  EXPECT_EQ(dump.threads[0].id, 77u);
  ASSERT_TRUE(dump.threads[0].context);
  EXPECT_EQ(dump.threads[0].context->rip, 0x401000u);
  ASSERT_TRUE(dump.exception);
  AccessDetail detail = AccessViolationDetail(dump.exception->code, dump.exception->parameters);
  EXPECT_TRUE(detail.present);
  EXPECT_STREQ(detail.kind, "write");
  EXPECT_EQ(detail.address, 0x10u);
  uint64_t value = 0;
  EXPECT_TRUE(dump.ReadU64(0x10008, &value));
  EXPECT_EQ(value, 0xABABABABABABABABu);
  EXPECT_FALSE(dump.ReadU64(0x1003C, &value));  // straddles the end of the range
}

// Damaged input: what is read, and the reason given.
struct BadDump {
  const char* name;
  Bytes bytes;
  bool valid;          // the header still reads
  const char* reason;  // part of a problem text
};

std::vector<BadDump> BadDumps() {
  std::vector<BadDump> cases;
  cases.push_back({"empty file", {}, false, "empty file"});
  Bytes text(100, 'x');
  cases.push_back({"not a dump", text, false, "not a minidump"});
  Bytes wrongVersion = GoodDump();
  dumptest::PutU32(&wrongVersion, 4, 0x1234);
  cases.push_back({"unknown version", wrongVersion, false, "version"});
  {
    Bytes bytes = GoodDump();
    dumptest::PutU32(&bytes, 12, 0x7FFFFFF0);  // the directory lies far past the end
    cases.push_back({"directory past the end", bytes, true, "the stream directory at 0x7ffffff0 lies past the end"});
  }
  {
    DumpBuilder builder;
    builder.RawEntry(minidump::kThreadListStream, 480, 0x10000000);
    cases.push_back({"stream past the end", builder.Build(), true, "lies past the end of the file"});
  }
  {
    DumpBuilder builder;
    builder.Stream(minidump::kThreadListStream, ThreadList({{1, 0}, {2, 0}}, 0xFFFFFFFF));
    cases.push_back({"2^32-1 threads claimed", builder.Build(), true, "claims 4294967295 threads; room for 2"});
  }
  {
    DumpBuilder builder;
    builder.Stream(minidump::kSystemInfoStream, SystemInfo(9, 2));
    cases.push_back({"no thread list", builder.Build(), true, "no thread list stream"});
  }
  {
    DumpBuilder builder;
    uint32_t context = builder.Data(Bytes(0x4d0, 0));  // no CPU in its flags, and no system info
    builder.Stream(minidump::kThreadListStream, ThreadList({{5, context}}, 1));
    cases.push_back({"context of no CPU", builder.Build(), true,
                     "thread 5's context: a context of 1232 bytes with flags 0x0 is neither an x86, an x86-64 nor an ARM64"});
  }
  {
    DumpBuilder builder;
    Bytes list;
    AppendU64(&list, 1);
    AppendU64(&list, 0x7FFFFFFF);  // the data of the 64-bit list lies past the end
    AppendU64(&list, 0x1000);
    AppendU64(&list, 0x1000);
    builder.Stream(minidump::kMemory64ListStream, list);
    cases.push_back({"memory64 data past the end", builder.Build(), true, "memory64 range at 0x1000"});
  }
  {
    DumpBuilder builder;
    Bytes modules;
    AppendU32(&modules, 1);
    modules.resize(4 + 108, 0);
    dumptest::PutU64(&modules, 4, 0x400000);
    dumptest::PutU32(&modules, 12, 0x1000);
    dumptest::PutU32(&modules, 24, 0xFFFFFFF0);  // its name lies past the end
    builder.Stream(minidump::kModuleListStream, modules);
    cases.push_back({"module name past the end", builder.Build(), true, "module 0's name"});
  }
  {
    DumpBuilder builder;
    builder.Stream(minidump::kExceptionStream, Bytes(100, 0));
    cases.push_back({"short exception stream", builder.Build(), true, "exception stream too short"});
  }
  {
    DumpBuilder builder;
    Bytes exception(168, 0);
    dumptest::PutU32(&exception, 32, 1000);
    builder.Stream(minidump::kExceptionStream, exception);
    cases.push_back({"too many exception parameters", builder.Build(), true, "claims 1000 parameters"});
  }
  {
    DumpBuilder builder;
    uint32_t context = builder.Data(Bytes(0x100, 0));
    builder.Stream(minidump::kThreadListStream, ThreadList({{5, context}}, 1));
    Bytes bytes = builder.Build();
    // The context's size as stored says 0x4d0; the file ends before that.
    cases.push_back({"context cut short", bytes, true, "thread 5's context"});
  }
  return cases;
}

TEST(Minidump, DamagedInputGivesWhatCanBeReadAndAReason) {
  for (const BadDump& bad : BadDumps()) {
    SCOPED_TRACE(bad.name);
    minidump::Minidump dump = ParseBytes(bad.bytes);
    EXPECT_EQ(dump.valid, bad.valid);
    EXPECT_TRUE(HasProblem(dump, bad.reason)) << Problems(dump);
    // The walk copes with whatever was read.
    ModuleFiles none({});
    DumpAnalysis analysis = AnalyseDump(dump, &none, true);
    EXPECT_LE(analysis.threads.size(), dump.threads.size() + 1);
  }
}

TEST(Minidump, ClaimedThreadsBeyondTheStreamAreNotAllocated) {
  DumpBuilder builder;
  builder.Stream(minidump::kThreadListStream, ThreadList({{1, 0}, {2, 0}}, 0xFFFFFFFF));
  Bytes bytes = builder.Build();
  minidump::Minidump dump = ParseBytes(bytes);
  EXPECT_EQ(dump.threads.size(), 2u);
}

// The thread, module and memory lists read the same with the count followed
// by the records (4 + n x record bytes) or by 4 bytes of padding first
// (8 + n x record, Breakpad's macOS client among others).
TEST(Minidump, ListStreamsReadWithOrWithoutPaddingAfterTheCount) {
  for (bool padded : {false, true}) {
    SCOPED_TRACE(padded ? "padded" : "packed");
    DumpBuilder builder;
    uint32_t context = builder.Data(dumptest::Context(0x401000, 0x10000));
    uint32_t stack = builder.Data(Bytes(64, 0xAB));
    Bytes name;
    AppendU32(&name, 10);  // bytes of UTF-16
    for (char c : std::string("a.dll")) name.insert(name.end(), {static_cast<uint8_t>(c), 0});
    uint32_t nameAt = builder.Data(name);
    Bytes modules;
    AppendU32(&modules, 2);
    for (uint64_t base : {0x400000u, 0x7ff00000u}) {
      size_t at = modules.size();
      modules.resize(at + 108, 0);
      dumptest::PutU64(&modules, at, base);
      dumptest::PutU32(&modules, at + 8, 0x10000);
      dumptest::PutU32(&modules, at + 20, nameAt);
    }
    Bytes threads = ThreadList({{77, context}, {78, 0}}, 2);
    Bytes memory = MemoryList({{0x10000, 64, stack}, {0x20000, 8, stack}});
    builder.Stream(minidump::kThreadListStream, padded ? Padded(threads) : threads);
    builder.Stream(minidump::kModuleListStream, padded ? Padded(modules) : modules);
    builder.Stream(minidump::kMemoryListStream, padded ? Padded(memory) : memory);
    Bytes bytes = builder.Build();
    minidump::Minidump dump = ParseBytes(bytes);
    EXPECT_TRUE(dump.problems.empty()) << Problems(dump);
    ASSERT_EQ(dump.threads.size(), 2u);
    EXPECT_EQ(dump.threads[0].id, 77u);
    EXPECT_EQ(dump.threads[1].id, 78u);
    ASSERT_TRUE(dump.threads[0].context);
    EXPECT_EQ(dump.threads[0].context->rip, 0x401000u);
    ASSERT_EQ(dump.modules.size(), 2u);
    EXPECT_EQ(dump.modules[0].base, 0x400000u);
    EXPECT_EQ(dump.modules[1].base, 0x7ff00000u);
    EXPECT_EQ(dump.modules[1].FileName(), "a.dll");
    ASSERT_EQ(dump.memory.size(), 2u);
    EXPECT_EQ(dump.memory[1].start, 0x20000u);
    uint64_t value = 0;
    EXPECT_TRUE(dump.ReadU64(0x20000, &value));
  }
}

// Memory stored more than once is no damage: the first range in the file is
// kept, the others are noted.
TEST(Minidump, RepeatedAndOverlappingMemoryRangesKeepTheFirst) {
  struct Range {
    uint64_t start;
    uint32_t size;
    uint8_t fill;
  };
  struct Case {
    const char* name;
    std::vector<Range> ranges;  // in file order
    const char* note;
    uint64_t probe;     // an address the kept ranges hold
    uint8_t probeFill;  // the byte read there
    size_t kept;
  };
  const Case cases[] = {
      // Wine: 256 bytes around the instruction pointer of two threads idle in one call.
      {"the same range twice", {{0x1000, 256, 1}, {0x1000, 256, 2}}, "1 memory range stored again", 0x1000, 1, 1},
      {"three times", {{0x1000, 64, 1}, {0x1000, 64, 2}, {0x1000, 64, 3}, {0x2000, 8, 4}},
       "2 memory ranges stored again", 0x1038, 1, 2},
      // Writers list thousands of small ranges in no order: the first of a
      // repeat is kept wherever the others lie.
      {"repeats among ranges out of order",
       {{0x3000, 16, 1}, {0x1000, 16, 2}, {0x3000, 16, 3}, {0x2000, 16, 4}, {0x1000, 16, 5}},
       "2 memory ranges stored again", 0x3008, 1, 3},
      {"overlap, the later start first in the file", {{0x1020, 64, 1}, {0x1000, 64, 2}},
       "memory range at 0x1000 (64 bytes) overlaps the range at 0x1020; the first is kept", 0x1020, 1, 1},
      {"overlap, the earlier start first", {{0x1000, 64, 1}, {0x1020, 64, 2}},
       "memory range at 0x1020 (64 bytes) overlaps the range at 0x1000; the first is kept", 0x1038, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DumpBuilder builder;
    std::vector<std::tuple<uint64_t, uint32_t, uint32_t>> list;
    for (const Range& range : c.ranges) list.emplace_back(range.start, range.size, builder.Data(Bytes(range.size, range.fill)));
    builder.Stream(minidump::kThreadListStream, ThreadList({}, 0));
    builder.Stream(minidump::kMemoryListStream, MemoryList(list));
    Bytes bytes = builder.Build();
    minidump::Minidump dump = ParseBytes(bytes);
    EXPECT_TRUE(dump.problems.empty()) << Problems(dump);
    ASSERT_EQ(dump.notes.size(), 1u);
    EXPECT_EQ(dump.notes[0].rfind(c.note, 0), 0u) << dump.notes[0];
    EXPECT_EQ(dump.memory.size(), c.kept);
    uint64_t value = 0;
    ASSERT_TRUE(dump.ReadU64(c.probe, &value));
    EXPECT_EQ(value & 0xFF, c.probeFill);
  }
}

// The CPU of a context: from its flags, else from the system info; a context
// of another CPU is noted, one of no CPU at all or cut short is damage. ARM64
// in both layouts: Windows' (Crashpad and Breakpad on every system) and that
// of Breakpad's older clients, with 64-bit flags.
TEST(Minidump, ContextsReadByTheirCpu) {
  struct Case {
    const char* name;
    Bytes context;
    int architecture;  // of the system info; -1: none
    bool read;
    Cpu cpu;
    uint64_t pc, sp, fp, lr;
    const char* problem;  // "" when none
    const char* note;     // "" when none
  };
  Bytes arm32(0x1a0, 0), x86Cut = dumptest::X86Context(1, 2, 3);
  x86Cut.resize(0x80);
  dumptest::PutU32(&arm32, 0, 0x40000002);
  Bytes arm64Unflagged = dumptest::Arm64Context(0x1000, 0x2000, 0x2010, 0x1100);
  dumptest::PutU32(&arm64Unflagged, 0, 0);
  Bytes arm64Cut = dumptest::Arm64Context(0x1000, 0x2000, 0x2010, 0x1100);
  arm64Cut.resize(0x108);  // ends before pc
  const Case cases[] = {
      {"x86-64 by its flags", dumptest::Context(0x140001000, 0x20000, 0x20010), -1, true, Cpu::kAmd64, 0x140001000,
       0x20000, 0x20010, 0, "", ""},
      {"x86 by its flags", dumptest::X86Context(0x401000, 0x12f000, 0x12f010), -1, true, Cpu::kX86, 0x401000,
       0x12f000, 0x12f010, 0, "", ""},
      {"x86 by the system", dumptest::X86Context(0x401000, 0x12f000, 0x12f010, 0x1F), 0, true, Cpu::kX86, 0x401000,
       0x12f000, 0x12f010, 0, "", ""},
      {"x86 flags, too short", x86Cut, -1, false, Cpu::kX86, 0, 0, 0, 0,
       "neither an x86, an x86-64 nor an ARM64 context", ""},
      {"no CPU, no system", Bytes(716, 0), -1, false, Cpu::kX86, 0, 0, 0, 0, "a context of 716 bytes with flags 0x0",
       ""},
      {"arm64 by its flags", dumptest::Arm64Context(0x1800a305c, 0x16fdff000, 0x16fdff040, 0x100003f10), 12, true,
       Cpu::kArm64, 0x1800a305c, 0x16fdff000, 0x16fdff040, 0x100003f10, "", ""},
      {"arm64 by its flags, no system", dumptest::Arm64Context(0x1000, 0x2000, 0x2010, 0x1100), -1, true,
       Cpu::kArm64, 0x1000, 0x2000, 0x2010, 0x1100, "", ""},
      {"arm64, Breakpad's older layout", dumptest::Arm64Context(0x7f00001000, 0x7ff000, 0x7ff020, 0x7f00002000, true),
       0x8003, true, Cpu::kArm64, 0x7f00001000, 0x7ff000, 0x7ff020, 0x7f00002000, "", ""},
      {"arm64 by the system", arm64Unflagged, 12, true, Cpu::kArm64, 0x1000, 0x2000, 0x2010, 0x1100, "", ""},
      {"arm64, cut before pc", arm64Cut, 12, false, Cpu::kArm64, 0, 0, 0, 0,
       "an ARM64 context of 264 bytes is cut short", ""},
      {"arm (32-bit)", arm32, 5, false, Cpu::kX86, 0, 0, 0, 0, "",
       "contexts of a CPU other than x86, x86-64 and ARM64 are not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DumpBuilder builder;
    if (c.architecture >= 0) builder.Stream(minidump::kSystemInfoStream, SystemInfo(static_cast<uint16_t>(c.architecture), 2));
    uint32_t context = builder.Data(c.context);
    Bytes threads = ThreadList({{9, context}}, 1, static_cast<uint32_t>(c.context.size()));
    builder.Stream(minidump::kThreadListStream, threads);
    Bytes bytes = builder.Build();
    minidump::Minidump dump = ParseBytes(bytes);
    ASSERT_EQ(dump.threads.size(), 1u);
    ASSERT_EQ(dump.threads[0].context.has_value(), c.read) << Problems(dump);
    if (c.read) {
      EXPECT_EQ(dump.threads[0].context->cpu, c.cpu);
      EXPECT_EQ(dump.threads[0].context->rip, c.pc);
      EXPECT_EQ(dump.threads[0].context->rsp(), c.sp);
      EXPECT_EQ(dump.threads[0].context->reg[kRbp], c.fp);
      EXPECT_EQ(dump.threads[0].context->lr, c.lr);
    }
    EXPECT_EQ(dump.problems.empty(), *c.problem == '\0') << Problems(dump);
    if (*c.problem != '\0') {
      EXPECT_TRUE(HasProblem(dump, c.problem)) << Problems(dump);
    }
    EXPECT_EQ(dump.notes.empty(), *c.note == '\0');
    if (*c.note != '\0' && !dump.notes.empty()) {
      EXPECT_NE(dump.notes[0].find(c.note), std::string::npos) << dump.notes[0];
    }
  }
}

// A 32-bit writer may sign-extend addresses from 0x80000000 on: an x86
// dump's addresses are cut back to 32 bits; an x86-64 dump's stay.
TEST(Minidump, X86AddressesAreNeverSignExtended) {
  for (uint16_t architecture : {0, 9}) {
    SCOPED_TRACE(architecture);
    DumpBuilder builder;
    builder.Stream(minidump::kSystemInfoStream, SystemInfo(architecture, 2));
    builder.Stream(minidump::kThreadListStream, ThreadList({}, 0));
    Bytes exception(168, 0);
    dumptest::PutU32(&exception, 8, 0xC0000005);
    dumptest::PutU64(&exception, 24, 0xffffffffdddddde1);
    dumptest::PutU32(&exception, 32, 2);
    dumptest::PutU64(&exception, 48, 0xffffffff80000010);
    builder.Stream(minidump::kExceptionStream, exception);
    Bytes bytes = builder.Build();
    minidump::Minidump dump = ParseBytes(bytes);
    ASSERT_TRUE(dump.exception);
    EXPECT_EQ(dump.IsX86(), architecture == 0);
    EXPECT_EQ(dump.exception->address, architecture == 0 ? 0xdddddde1u : 0xffffffffdddddde1u);
    EXPECT_EQ(dump.exception->parameters[1], architecture == 0 ? 0x80000010u : 0xffffffff80000010u);
  }
}

TEST(SystemText, NamesTheWayMinidumpStackwalkDoes) {
  minidump::SystemInfo system;
  system.processorArchitecture = 9;
  system.platformId = 2;
  system.majorVersion = 6;
  system.minorVersion = 1;
  system.buildNumber = 7601;
  system.servicePack = "Service Pack 1";
  system.processorLevel = 6;
  system.processorRevision = 0x5507;  // model 85, stepping 7
  EXPECT_EQ(OsName(system), "Windows NT");
  EXPECT_EQ(OsVersion(system), "6.1.7601 Service Pack 1");
  EXPECT_EQ(CpuArch(system), "amd64");
  EXPECT_EQ(CpuInfo(system), "family 6 model 85 stepping 7");
  // x86 stores CPUID's vendor and signature instead.
  system.processorArchitecture = 0;
  system.cpuVendor = "GenuineIntel";
  system.cpuVersion = 0x00050657;  // family 6, extended model 5, model 5, stepping 7
  EXPECT_EQ(CpuArch(system), "x86");
  EXPECT_EQ(CpuInfo(system), "GenuineIntel family 6 model 85 stepping 7");
  // ARM64, by Windows' id and by that of Breakpad's older clients; no CPUID to tell.
  for (uint16_t arm64 : {12, 0x8003}) {
    system.processorArchitecture = arm64;
    EXPECT_EQ(CpuArch(system), "arm64");
    EXPECT_EQ(CpuInfo(system), "");
  }
  minidump::Module module;
  EXPECT_EQ(ModuleVersion(module), "");
  module.hasVersion = true;
  module.version[0] = 9, module.version[1] = 8, module.version[2] = 0, module.version[3] = 60;
  EXPECT_EQ(ModuleVersion(module), "9.8.0.60");
}

// The real dumps, cut: at every 4 KiB and at every byte of the first 4 KiB.
// Each cut either is refused as no dump or names what it could not read, and
// nothing reads outside the bytes (the sanitizers watch the native run).
TEST(Minidump, RealDumpCutAnywhereGivesAReason) {
  std::filesystem::path path = dumptest::FaultDump("null_write");
  ASSERT_FALSE(path.empty()) << "no real dump in " << dumptest::FaultDumpsRoot()
                             << ": the cross build's make_fault_dumps test makes them";
  Bytes whole = dumptest::ReadFile(path);
  ModuleFiles files({dumptest::FaultDumpFolder("null_write")});
  std::vector<size_t> cuts;
  for (size_t size = 0; size < 4096 && size < whole.size(); ++size) cuts.push_back(size);
  for (size_t size = 4096; size < whole.size(); size += 4096) cuts.push_back(size);
  for (size_t size : cuts) {
    // A copy of exactly `size` bytes, so that the sanitizers see any read past it.
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    minidump::Minidump dump = ParseBytes(cut);
    ASSERT_FALSE(dump.problems.empty()) << "cut at " << size;
    DumpAnalysis analysis = AnalyseDump(dump, &files, true);
    for (const ThreadReport& thread : analysis.threads) ASSERT_LE(thread.frames.size(), kMaxFrames);
  }
}

}  // namespace
