// Also covers dump_analysis.cpp, module_files.cpp
#include "readers/dump/stack_walk.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dump_bytes.h"
#include "readers/dump/access_detail.h"
#include "readers/dump/dump_analysis.h"
#include "readers/dump/module_ids.h"
#include "support/temp_dir.h"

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

minidump::Module MakeModule(uint64_t base, uint32_t size, const char* name) {
  minidump::Module module;
  module.base = base;
  module.size = size;
  module.name = name;
  return module;
}

const ImageLookup kNoImages = [](const minidump::Module&) -> const PeImage* { return nullptr; };

CpuContext MakeContext(Cpu cpu, uint64_t pc, uint64_t sp, uint64_t fp, uint64_t lr = 0) {
  CpuContext context;
  context.cpu = cpu;
  context.rip = pc;
  context.reg[kRsp] = sp;
  context.reg[kRbp] = fp;
  context.lr = lr;
  return context;
}

// Walks from `start` over a thread whose stack memory at `stackStart` is `stack`.
StackWalk WalkOver(const minidump::Minidump& dump, uint64_t stackStart, const Bytes& stack, const CpuContext& start) {
  minidump::Thread thread;
  thread.stack.start = stackStart;
  thread.stack.bytes = ByteView(stack.data(), stack.size());
  return WalkStack(dump, &thread, start, kNoImages);
}

// The frame a scan finds above the context frame, by the values on the
// stack: a module's handle (its base) is no return address, since the byte
// before it lies outside the module; a value just past a module's end is one.
TEST(StackWalk, ScanTakesNoModuleBaseForAReturnAddress) {
  struct Case {
    const char* name;
    std::vector<uint64_t> stack;
    uint64_t pc;  // of frame 1; 0: no frame 1
    const char* module;
  };
  const Case cases[] = {
      {"handles of both modules, then a return address", {0x500000, 0x400000, 0x401234}, 0x401234, "a.dll"},
      {"a handle only", {0x500000, 0, 0}, 0, ""},
      {"a call ending a module", {0x410000}, 0x410000, "a.dll"},
      {"a return address into the second module", {0x400000, 0x500010}, 0x500010, "b.dll"},
  };
  minidump::Minidump dump;
  dump.modules = {MakeModule(0x400000, 0x10000, "C:\\a.dll"), MakeModule(0x500000, 0x10000, "C:\\b.dll")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stack(8 * 8, 0);
    for (size_t i = 0; i < c.stack.size(); ++i) dumptest::PutU64(&stack, 8 * i, c.stack[i]);
    minidump::Thread thread;
    thread.stack.start = 0x100000;
    thread.stack.bytes = ByteView(stack.data(), stack.size());
    CpuContext start;
    start.rip = 0x400100;
    start.reg[kRsp] = 0x100000;
    StackWalk walk = WalkStack(dump, &thread, start, kNoImages);
    if (c.pc == 0) {
      EXPECT_EQ(walk.frames.size(), 1u) << walk.frames.back().pc;
      continue;
    }
    ASSERT_GE(walk.frames.size(), 2u) << walk.end;
    EXPECT_EQ(walk.frames[1].pc, c.pc);
    ASSERT_NE(walk.frames[1].module, nullptr);
    EXPECT_EQ(walk.frames[1].module->FileName(), c.module);
  }
}

// x86 without symbols: the frame-pointer chain while ebp points at a saved
// ebp with a return address above it, then a scan of 32-bit words, after
// which ebp is taken from just below the return address when it points
// further up the stack.
TEST(StackWalk, X86FollowsTheFramePointerChainThenScans) {
  minidump::Minidump dump;
  dump.modules = {MakeModule(0x400000, 0x10000, "C:\\app.exe")};
  constexpr uint32_t kStack = 0x12f000;
  Bytes stack(0x100, 0);
  auto put = [&](uint32_t address, uint32_t value) { dumptest::PutU32(&stack, address - kStack, value); };
  // main's frame at 0x12f040 was reached by scanning: ebp of the frame above was lost.
  put(0x12f010, 0x12f030);  // Inner's saved ebp
  put(0x12f014, 0x401100);  // return into Middle
  put(0x12f030, 0x0BADF00D);  // Middle's saved ebp: not on the stack
  put(0x12f034, 0x401200);  // return into Outer
  put(0x12f03c, 0x12f080);  // Outer's saved ebp, just below its return address
  put(0x12f040, 0x401300);  // return into main, found by scanning
  StackWalk walk = WalkOver(dump, kStack, stack, MakeContext(Cpu::kX86, 0x401000, 0x12f008, 0x12f010));
  struct Expected {
    uint64_t pc;
    FrameTrust trust;
  };
  const Expected expected[] = {{0x401000, FrameTrust::kContext},
                               {0x401100, FrameTrust::kFramePointer},
                               {0x401200, FrameTrust::kFramePointer},
                               {0x401300, FrameTrust::kScan}};
  ASSERT_GE(walk.frames.size(), 4u) << walk.end;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walk.frames[i].pc, expected[i].pc);
    EXPECT_EQ(walk.frames[i].trust, expected[i].trust);
  }
  EXPECT_EQ(walk.frames[3].rsp, 0x12f044u);
  // ebp was restored from below the return address (0x12f080): the chain
  // from there gives a return address of 0, the end of the stack.
  EXPECT_EQ(walk.frames.size(), 4u) << walk.frames.back().pc;
}

// ARM64 without unwind tables, on a stack built here: the context frame's
// caller from the link register, unless the frame record x29 points at
// already holds it; then the records x29 chains (the caller's x29, the return
// address); where the chain breaks, a scan, after which x29 comes from just
// below the return address found. Records that loop or lead down the stack,
// and pointer authentication bits on return addresses, do not mislead it.
TEST(StackWalk, Arm64FollowsTheLinkRegisterAndTheFrameRecordsThenScans) {
  constexpr uint64_t kStack = 0x16fdff000;
  constexpr uint64_t kLeaf = 0x180001000;    // in libsystem_platform.dylib
  constexpr uint64_t kInner = 0x100001010;   // return addresses into the app
  constexpr uint64_t kMiddle = 0x100002020;
  constexpr uint64_t kOuter = 0x100003030;
  constexpr uint64_t kMain = 0x100004040;
  constexpr uint64_t kSigned = 0x002d000000000000;  // pointer authentication bits
  struct Frame {
    uint64_t pc;
    FrameTrust trust;
  };
  struct Case {
    const char* name;
    uint64_t pc, sp, fp, lr;
    std::vector<std::pair<uint64_t, uint64_t>> words;  // (offset in the stack, value)
    std::vector<Frame> frames;
    const char* end;
  };
  using T = FrameTrust;
  const Case cases[] = {
      {"a leaf function: its caller from x30, then the records",
       kLeaf, kStack + 0x20, kStack + 0x40, kInner,
       {{0x40, kStack + 0x80}, {0x48, kMiddle}, {0x80, kStack + 0xc0}, {0x88, kOuter}, {0xc0, 0}, {0xc8, 0}},
       {{kLeaf, T::kContext}, {kInner, T::kFramePointer}, {kMiddle, T::kFramePointer}, {kOuter, T::kFramePointer}},
       "return address 0"},
      {"a function that stored its record: its caller once",
       kInner - 0x10, kStack + 0x40, kStack + 0x40, kMiddle,
       {{0x40, kStack + 0x80}, {0x48, kMiddle}, {0x80, kStack + 0xc0}, {0x88, kOuter}, {0xc0, 0}, {0xc8, 0}},
       {{kInner - 0x10, T::kContext}, {kMiddle, T::kFramePointer}, {kOuter, T::kFramePointer}},
       "return address 0"},
      {"x30 holds no code address: the records alone",
       kInner - 0x10, kStack + 0x40, kStack + 0x40, 0x12345,
       {{0x40, kStack + 0x80}, {0x48, kMiddle}, {0x80, 0}, {0x88, 0}},
       {{kInner - 0x10, T::kContext}, {kMiddle, T::kFramePointer}},
       "return address 0"},
      {"a record pointing out of the stack: a scan, then records again",
       kLeaf, kStack + 0x20, kStack + 0x40, kInner,
       {{0x40, 0xdead0000}, {0x48, kMiddle},
        {0x88, kStack + 0xc0}, {0x90, kOuter},  // a record the scan finds by its return address
        {0xc0, kStack + 0x100}, {0xc8, kMain}, {0x100, 0}, {0x108, 0}},
       {{kLeaf, T::kContext}, {kInner, T::kFramePointer}, {kMiddle, T::kFramePointer}, {kOuter, T::kScan},
        {kMain, T::kFramePointer}},
       "return address 0"},
      {"a record pointing at itself: no loop",
       kLeaf, kStack + 0x20, kStack + 0x40, kInner,
       {{0x40, kStack + 0x40}, {0x48, kMiddle}},
       {{kLeaf, T::kContext}, {kInner, T::kFramePointer}, {kMiddle, T::kFramePointer}},
       "no return address found"},
      {"x29 below the stack pointer: a scan",
       kLeaf, kStack + 0x20, kStack + 0x10, 0,
       {{0x10, kStack + 0x80}, {0x18, kMiddle}, {0x38, kOuter}},
       {{kLeaf, T::kContext}, {kOuter, T::kScan}},
       "no return address found"},
      {"signed return addresses",
       kLeaf, kStack + 0x20, kStack + 0x40, kInner | kSigned,
       {{0x40, kStack + 0x80}, {0x48, kMiddle | kSigned}, {0x80, kStack + 0xc0}, {0x88, kOuter | 0x7f1a000000000000},
        {0xc0, 0}, {0xc8, 0}},
       {{kLeaf, T::kContext}, {kInner, T::kFramePointer}, {kMiddle, T::kFramePointer}, {kOuter, T::kFramePointer}},
       "return address 0"},
  };
  minidump::Minidump dump;
  dump.modules = {MakeModule(0x100000000, 0x10000, "/Applications/App.app/Contents/MacOS/App"),
                  MakeModule(0x180000000, 0x10000, "/usr/lib/system/libsystem_platform.dylib")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stack(0x200, 0);
    for (auto [offset, value] : c.words) dumptest::PutU64(&stack, offset, value);
    StackWalk walk = WalkOver(dump, kStack, stack, MakeContext(Cpu::kArm64, c.pc, c.sp, c.fp, c.lr));
    std::string got;
    for (const StackFrame& frame : walk.frames) got += HexText(frame.pc) + " " + FrameTrustName(frame.trust) + "; ";
    ASSERT_EQ(walk.frames.size(), c.frames.size()) << got << walk.end;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(walk.frames[i].pc, c.frames[i].pc) << got;
      EXPECT_EQ(walk.frames[i].trust, c.frames[i].trust) << got;
      // Only the caller found through x30 keeps its callee's stack pointer.
      if (i > 0) {
        EXPECT_TRUE(walk.frames[i].rsp > walk.frames[i - 1].rsp ||
                    (i == 1 && walk.frames[i].rsp == walk.frames[i - 1].rsp && c.frames[1].pc == (c.lr & 0xffffffffff)))
            << got;
      }
    }
    EXPECT_NE(walk.end.find(c.end), std::string::npos) << walk.end;
    // A return address names the module holding the call before it.
    for (size_t i = 1; i < walk.frames.size(); ++i) {
      ASSERT_NE(walk.frames[i].module, nullptr) << i;
      EXPECT_EQ(walk.frames[i].module->FileName(), "App");
    }
  }
}

// A stack whose every word is a frame record pointing at the next: the walk
// stops at the frame limit.
TEST(StackWalk, Arm64RecordChainStopsAtTheFrameLimit) {
  minidump::Minidump dump;
  dump.modules = {MakeModule(0x100000000, 0x100000, "App")};
  constexpr uint64_t kStack = 0x10000000;
  Bytes stack(16 * 2000, 0);
  for (size_t i = 0; i + 1 < 2000; ++i) {
    dumptest::PutU64(&stack, 16 * i, kStack + 16 * (i + 1));
    dumptest::PutU64(&stack, 16 * i + 8, 0x100000100 + 4 * i);
  }
  StackWalk walk = WalkOver(dump, kStack, stack, MakeContext(Cpu::kArm64, 0x100000010, kStack, kStack));
  EXPECT_EQ(walk.frames.size(), kMaxFrames);
  EXPECT_NE(walk.end.find("1024 frames"), std::string::npos) << walk.end;
}

// --modules A --modules B, both holding the module's name: A's file is
// refused (time stamp) and B's taken; with A alone the refusal is named.
TEST(ModuleFiles, ARefusedFileDoesNotHideAMatchingOne) {
  qktest::TempDir root;
  std::filesystem::create_directories(root / "a");
  std::filesystem::create_directories(root / "b");
  auto write = [](const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  };
  write(root / "a" / "HOST.EXE", dumptest::MakePe(0x3000, 111, Bytes(16, 0xC3), 0, 0));
  write(root / "b" / "host.exe", dumptest::MakePe(0x3000, 222, Bytes(16, 0xC3), 0, 0));
  minidump::Module module = MakeModule(0x140000000, 0x3000, "C:\\app\\host.exe");
  module.timeStamp = 222;

  ModuleFiles both({root / "a", root / "b"});
  EXPECT_NE(both.Image(module), nullptr);
  EXPECT_EQ(both.Path(module), root / "b" / "host.exe");
  EXPECT_EQ(both.Mismatch(module), "");
  EXPECT_TRUE(both.Refusals().empty());

  ModuleFiles first({root / "a"});
  EXPECT_EQ(first.Image(module), nullptr);
  std::vector<std::string> refusals = first.Refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0], "host.exe: " + (root / "a" / "HOST.EXE").u8string() +
                             ": time stamp differs from the dump's (0x6f, the dump 0xde)");
}

// The debug file of a module file found in one --modules folder is looked
// for beside it, in the stores and in every folder: a copy of QK_Log.dll
// without its debug file in the first folder and the build's folder second
// gives the build's debug file. A debug file of another build is named and
// passed over. The build's DLL, its debug file and the second build's
// (make_fault_dumps.sh).
TEST(ModuleFiles, TheDebugFileIsLookedForInEveryFolderAndTheStore) {
  namespace fs = std::filesystem;
  const fs::path build = dumptest::FaultDumpFolder("in_library"),
                 second = dumptest::FaultDumpFolder("second-build/in_library");
  ASSERT_TRUE(fs::exists(build / "QK_Log.dll.debug") && fs::exists(second / "QK_Log.dll.debug"))
      << build << ": the cross build's make_fault_dumps tests make it";
  PeImage dll(dumptest::ReadFile(build / "QK_Log.dll"));
  minidump::Module module = MakeModule(0x180000000, dll.sizeOfImage(), "C:\\Editor\\QK_Log.dll");
  module.timeStamp = dll.timeStamp();

  enum File { kDll, kDebug, kOtherDebug };
  struct Case {
    const char* name;
    std::vector<std::vector<File>> folders;
    bool storeHoldsDebug;  // a store holding the debug file alone, under the DLL's code id
    int debugFrom;         // the folder the debug file is taken from; -1: none, -2: the store
    const char* note;      // part of DebugNote, "" when none
    bool refused;          // the note names a debug file found but refused
  };
  const Case cases[] = {
      {"beside the DLL", {{kDll, kDebug}}, false, 0, "", false},
      {"a copy without it first, the build's folder second", {{kDll}, {kDll, kDebug}}, false, 1, "", false},
      {"the debug file alone in a later folder", {{kDll}, {}, {kDebug}}, false, 2, "", false},
      {"another build's beside the copy, the build's later", {{kDll, kOtherDebug}, {kDll, kDebug}}, false, 1, "",
       false},
      {"in the store", {{kDll}}, true, -2, "", false},
      {"another build's only", {{kDll}, {kOtherDebug}}, false, -1, "a debug file of another build", true},
      {"in no folder", {{kDll}, {}}, false, -1, "QK_Log.dll.debug is neither beside ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qktest::TempDir root;
    std::vector<fs::path> folders;
    for (size_t i = 0; i < c.folders.size(); ++i) {
      folders.push_back(root / std::to_string(i));
      fs::create_directories(folders.back());
      for (File file : c.folders[i]) {
        fs::copy_file(file == kDll ? build / "QK_Log.dll" : file == kDebug ? build / "QK_Log.dll.debug"
                                                                           : second / "QK_Log.dll.debug",
                      folders.back() / (file == kDll ? "QK_Log.dll" : "QK_Log.dll.debug"));
      }
    }
    std::vector<fs::path> stores;
    fs::path stored = root / "store" / "QK_Log.dll" / ModuleCodeId(module) / "QK_Log.dll.debug";
    if (c.storeHoldsDebug) {
      fs::create_directories(stored.parent_path());
      fs::copy_file(build / "QK_Log.dll.debug", stored);
      stores.push_back(root / "store");
    }
    ModuleFiles files(folders, stores);
    ASSERT_NE(files.Image(module), nullptr) << files.Mismatch(module);
    EXPECT_EQ(files.Path(module), folders[0] / "QK_Log.dll");
    fs::path expected = c.debugFrom >= 0    ? folders[static_cast<size_t>(c.debugFrom)] / "QK_Log.dll.debug"
                        : c.debugFrom == -2 ? stored
                                            : fs::path();
    EXPECT_EQ(files.DebugPath(module), expected);
    std::string note = files.DebugNote(module);
    EXPECT_EQ(note.empty(), *c.note == '\0') << note;
    EXPECT_NE(note.find(c.note), std::string::npos) << note;
    EXPECT_EQ(files.DebugRefusals().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(files.DebugRefusals()[0].rfind("QK_Log.dll: " + (folders[1] / "QK_Log.dll.debug").u8string() + ": ", 0),
                0u) << files.DebugRefusals()[0];
    }
  }
}

}  // namespace
