// Also covers dump_analysis.cpp, module_files.cpp
#include "dump/stack_walk.h"

#include <gtest/gtest.h>

#include "dump/access_detail.h"
#include "dump/dump_analysis.h"
#include "dump_bytes.h"

namespace {

using dumptest::Bytes;

struct FaultKind {
  const char* kind;
  uint32_t code;
  const char* access;  // for access violations
};

const FaultKind kKinds[] = {
    {"null_write", 0xC0000005, "write"},
    {"unmapped_read", 0xC0000005, "read"},
    {"divide_by_zero", 0xC0000094, ""},
    {"illegal_instruction", 0xC000001D, ""},
};

// The fault host's dumps, walked with its own files at hand: Inner from the
// exception's context, then Middle and Outer through the unwind tables, named
// by the host's exports.
TEST(StackWalk, RealFaultsWalkInnerMiddleOuter) {
  for (const FaultKind& fault : kKinds) {
    SCOPED_TRACE(fault.kind);
    std::filesystem::path path = dumptest::FaultDump(fault.kind);
    ASSERT_FALSE(path.empty()) << "no real dump in " << dumptest::FaultDumpsRoot()
                               << ": the cross build's make_fault_dumps test makes them";
    Bytes bytes = dumptest::ReadFile(path);
    minidump::Minidump dump = minidump::Parse(ByteView(bytes.data(), bytes.size()));
    ASSERT_TRUE(dump.valid);
    EXPECT_TRUE(dump.problems.empty()) << dump.problems.front();
    ASSERT_TRUE(dump.exception);
    EXPECT_EQ(dump.exception->code, fault.code);
    EXPECT_EQ(std::to_string(dump.exception->threadId), dumptest::HostValue(fault.kind, "worker_thread"));
    AccessDetail detail = AccessViolationDetail(dump.exception->code, dump.exception->parameters);
    EXPECT_EQ(detail.kind, std::string(fault.access));
    if (detail.present) {
      EXPECT_EQ(HexText(detail.address), dumptest::HostValue(fault.kind, "fault_address"));
    }

    ModuleFiles files({dumptest::FaultDumpFolder(fault.kind)});
    DumpAnalysis analysis = AnalyseDump(dump, &files, false);
    ASSERT_GE(analysis.crashingThread, 0);
    const ThreadReport& thread = analysis.threads[analysis.crashingThread];
    ASSERT_GE(thread.frames.size(), 3u) << thread.end;
    const char* names[] = {"Inner", "Middle", "Outer"};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(thread.frames[i].module, "fault_host.exe");
      EXPECT_EQ(thread.frames[i].function, names[i]) << thread.frames[i].Location();
      EXPECT_EQ(thread.frames[i].frame.trust, i == 0 ? FrameTrust::kContext : FrameTrust::kCfi);
    }
    EXPECT_EQ(thread.frames[0].frame.pc, dump.exception->context->rip);

    // Without the module files the same walk can only scan, and stays bounded.
    ModuleFiles none({});
    DumpAnalysis scanned = AnalyseDump(dump, &none, true);
    const ThreadReport& blind = scanned.threads[scanned.crashingThread];
    ASSERT_FALSE(blind.frames.empty());
    EXPECT_EQ(blind.frames[0].frame.pc, thread.frames[0].frame.pc);
    for (size_t i = 1; i < blind.frames.size(); ++i) EXPECT_EQ(blind.frames[i].frame.trust, FrameTrust::kScan);
  }
}

// A stack whose every word points into a module: the scan would go on for
// ever if the walk were not bounded.
TEST(StackWalk, StopsAtTheFrameLimitAndWhenTheStackPointerStops) {
  minidump::Minidump dump;
  minidump::Module module;
  module.base = 0x400000;
  module.size = 0x10000;
  module.name = "C:\\app\\app.exe";
  dump.modules.push_back(module);
  Bytes stack(8 * 5000, 0);
  for (size_t i = 0; i < 5000; ++i) dumptest::PutU64(&stack, 8 * i, 0x401000 + i);
  minidump::Thread thread;
  thread.id = 1;
  thread.stack.start = 0x100000;
  thread.stack.bytes = ByteView(stack.data(), stack.size());
  CpuContext start;
  start.rip = 0x400100;
  start.reg[kRsp] = 0x100000;
  ImageLookup none = [](const minidump::Module&) -> const PeImage* { return nullptr; };
  StackWalk walk = WalkStack(dump, &thread, start, none);
  EXPECT_EQ(walk.frames.size(), kMaxFrames);
  EXPECT_NE(walk.end.find("1024 frames"), std::string::npos) << walk.end;
  for (size_t i = 1; i < walk.frames.size(); ++i) ASSERT_GT(walk.frames[i].rsp, walk.frames[i - 1].rsp);

  // A stack of values that point nowhere: one frame, and the reason.
  Bytes empty(8 * 100, 0);
  thread.stack.bytes = ByteView(empty.data(), empty.size());
  walk = WalkStack(dump, &thread, start, none);
  EXPECT_EQ(walk.frames.size(), 1u);
  EXPECT_NE(walk.end.find("no return address"), std::string::npos) << walk.end;
}

}  // namespace
