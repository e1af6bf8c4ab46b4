/*
 * Builds a minimal PE image with one function entry in its pdata and that function's x64 unwind
 * info, then runs UnwindX64 against a fake stack and checks the caller context it derives. PutInfo
 * lays out the unwind info bytes: version and flags, prolog size, code count, frame register and
 * offset, the codes, then an optional chained runtime function. Image puts the single pdata entry
 * at the start of the section and the infos after it. Each Case pairs an info with a stack served
 * by a MemoryReader, and expects either rip, rsp and one register, or a problem text.
 */
#include "readers/dump/x64_unwind.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "dump_bytes.h"

namespace {

using dumptest::Bytes;

// Image base; every callee rip is kBase plus an rva.
constexpr uint64_t kBase = 0x140000000;
constexpr uint32_t kPdataRva = dumptest::kSectionRva;           // pdata first in the section
constexpr uint32_t kInfoRva = dumptest::kSectionRva + 0x100;    // then the unwind infos
constexpr uint32_t kFunction = dumptest::kSectionRva + 0x400;   // the function [0x1400, 0x1500)
constexpr uint32_t kFunctionEnd = kFunction + 0x100;

// The operation numbers as stored in the x64 unwind code format, the only ones these tests use.
enum Op : uint8_t { kPush = 0, kAllocLarge = 1, kAllocSmall = 2, kSetFp = 3, kSave = 4, kMachFrame = 10 };

// Low byte is the prolog offset, high byte holds the op in its low nibble and the op info above
// it: Code(5, kAllocSmall, 3) = 5 | 0x32 << 8 = 0x3205.
uint16_t Code(uint8_t offset, uint8_t op, uint8_t info) {
  return static_cast<uint16_t>(offset | (op | info << 4) << 8);
}

struct Info {
  uint8_t flags = 0;
  uint8_t prolog = 0;
  uint8_t frameRegister = 0, frameOffset = 0;
  std::vector<uint16_t> codes;
  std::optional<RuntimeFunction> chained;
  // A nonzero value goes into the count byte instead of codes.size(), so an info can claim codes
  // it does not hold.
  uint8_t claimedCodes = 0;  // 0: the real count
};

void PutInfo(Bytes* section, uint32_t rva, const Info& info) {
  size_t at = rva - dumptest::kSectionRva;
  // Header byte 0 takes version 1 in its low three bits and the flags above them.
  uint8_t count = info.claimedCodes ? info.claimedCodes : static_cast<uint8_t>(info.codes.size());
  (*section)[at] = static_cast<uint8_t>(1 | info.flags << 3);
  (*section)[at + 1] = info.prolog;
  (*section)[at + 2] = count;
  (*section)[at + 3] = static_cast<uint8_t>(info.frameRegister | info.frameOffset << 4);
  for (size_t i = 0; i < info.codes.size(); ++i) dumptest::PutU16(section, at + 4 + 2 * i, info.codes[i]);
  if (info.chained) {
    // The chained entry follows the code array padded to an even count: three codes give (3 + 1) &
    // ~1 = 4 slots, so it starts at at + 12.
    size_t chainAt = at + 4 + 2 * ((info.codes.size() + 1) & ~size_t{1});
    dumptest::PutU32(section, chainAt, info.chained->begin);
    dumptest::PutU32(section, chainAt + 4, info.chained->end);
    dumptest::PutU32(section, chainAt + 8, info.chained->unwindInfo);
  }
}

// An image whose one function [0x1400, 0x1500) has `primary` at kInfoRva and
// `second` (a chained entry's info) at kInfoRva + 0x80.
PeImage Image(const Info& primary, const Info* second = nullptr, size_t sectionSize = 0x600) {
  // The section's first 12 bytes are the pdata entry: begin, end and unwind info rva.
  Bytes section(sectionSize, 0);
  dumptest::PutU32(&section, 0, kFunction);
  dumptest::PutU32(&section, 4, kFunctionEnd);
  dumptest::PutU32(&section, 8, kInfoRva);
  PutInfo(&section, kInfoRva, primary);
  if (second != nullptr) PutInfo(&section, kInfoRva + 0x80, *second);
  return PeImage(dumptest::MakePe(0x3000, 1, section, kPdataRva, 1));
}

struct Case {
  const char* name;
  Info info;
  std::optional<Info> second;
  uint32_t pcRva;
  bool exactPc;
  std::map<uint64_t, uint64_t> stack;
  uint64_t rsp, rbp;
  // Expected: success with rip, rsp and one register's value; or a problem.
  bool ok;
  uint64_t rip = 0, callerRsp = 0;
  unsigned reg = kRbp;
  uint64_t regValue = 0;
  const char* problem = "";
};

std::vector<Case> Cases() {
  constexpr uint64_t kRet = kBase + 0x2345;
  Info pushAlloc;  // push rbp; sub rsp, 0x20
  pushAlloc.prolog = 5;
  // Codes run from the prolog's end backwards; alloc-small info 3 means (3 + 1) * 8 = 0x20 bytes.
  pushAlloc.codes = {Code(5, kAllocSmall, 3), Code(1, kPush, kRbp)};
  Info framePointer;  // push rbp; lea rbp, [rsp+0x20]; sub rsp, 0x40
  framePointer.prolog = 8;
  framePointer.frameRegister = kRbp;
  // The frame pointer is rsp + 16 * frameOffset = rsp + 0x20 at the time it was set.
  framePointer.frameOffset = 2;
  framePointer.codes = {Code(8, kAllocSmall, 7), Code(4, kSetFp, 0), Code(1, kPush, kRbp)};
  Info saveNonvol;  // sub rsp, 0x30; mov [rsp+0x10], rbx
  saveNonvol.prolog = 9;
  // The slot after a save code holds the offset divided by 8: 2 * 8 puts rbx at rsp + 0x10; the
  // alloc of (5 + 1) * 8 = 0x30 comes first.
  saveNonvol.codes = {Code(9, kSave, kRbx), 2, Code(4, kAllocSmall, 5)};
  Info allocLarge16;  // sub rsp, 0x800
  allocLarge16.prolog = 7;
  // Info 0: the next slot times 8 is the size, 0x100 * 8 = 0x800.
  allocLarge16.codes = {Code(7, kAllocLarge, 0), 0x100};
  Info allocLarge32;  // sub rsp, 0x12348
  allocLarge32.prolog = 7;
  // Info 1: a 32-bit size from two slots, low half first, 0x00012348.
  allocLarge32.codes = {Code(7, kAllocLarge, 1), 0x2348, 0x1};
  Info chainedHead;  // sub rsp, 0x20, continuing a parent that pushed rbx
  chainedHead.flags = 4;
  chainedHead.prolog = 4;
  chainedHead.codes = {Code(4, kAllocSmall, 3)};
  // Flags 4 marks chained info; the parent function ends where this one begins and its info sits
  // at kInfoRva + 0x80.
  chainedHead.chained = RuntimeFunction{kFunction - 0x80, kFunction, kInfoRva + 0x80};
  Info chainedParent;
  chainedParent.prolog = 1;
  chainedParent.codes = {Code(1, kPush, kRbx)};
  Info loop = chainedHead;  // its chained entry is the function itself
  // A chain back to the function itself, which the unwinder must cut off by its depth limit.
  loop.chained = RuntimeFunction{kFunction, kFunctionEnd, kInfoRva};
  Info machineFrame;
  // A machine frame: rip is read at rsp and the caller's rsp at rsp + 0x18.
  machineFrame.codes = {Code(0, kMachFrame, 0)};
  Info unknownOp;
  unknownOp.codes = {Code(1, 11, 0)};
  Info tooManyCodes;
  tooManyCodes.claimedCodes = 255;

  std::vector<Case> cases;
  // pc is past the 5-byte prolog, so both codes apply: rsp + 0x20 = 0x8020 holds rbp, 0x8028 the
  // return address, and the caller's rsp is 0x8030.
  cases.push_back({"push and alloc, in the body", pushAlloc, {}, kFunction + 0x10, true,
                   {{0x8020, 0xBEEF}, {0x8028, kRet}}, 0x8000, 0, true, kRet, 0x8030, kRbp, 0xBEEF});
  // At offset 1 only the push (ending at offset 1) has run, not the alloc ending at 5, so rbp is
  // at 0x8000.
  cases.push_back({"inside the prolog: only the push ran", pushAlloc, {}, kFunction + 1, true,
                   {{0x8000, 0xBEEF}, {0x8008, kRet}}, 0x8000, 0, true, kRet, 0x8010, kRbp, 0xBEEF});
  // In the body the frame is found from rbp: 0x9020 - 0x20 = 0x9000 holds the pushed rbp, 0x9008
  // the return; callee rsp 0x8F00 is not used.
  cases.push_back({"frame pointer with offset", framePointer, {}, kFunction + 0x20, true,
                   {{0x9000, 0xF00D}, {0x9008, kRet}}, 0x8F00, 0x9020, true, kRet, 0x9010, kRbp, 0xF00D});
  cases.push_back({"saved register", saveNonvol, {}, kFunction + 0x20, true,
                   {{0x8010, 0x5AFE}, {0x8030, kRet}}, 0x8000, 0, true, kRet, 0x8038, kRbx, 0x5AFE});
  cases.push_back({"large allocation, 16-bit", allocLarge16, {}, kFunction + 0x20, true,
                   {{0x8800, kRet}}, 0x8000, 0, true, kRet, 0x8808});
  cases.push_back({"large allocation, 32-bit", allocLarge32, {}, kFunction + 0x20, true,
                   {{0x8000 + 0x12348, kRet}}, 0x8000, 0, true, kRet, 0x8000 + 0x12350});
  cases.push_back({"chained entry", chainedHead, chainedParent, kFunction + 0x10, true,
                   {{0x8020, 0x7777}, {0x8028, kRet}}, 0x8000, 0, true, kRet, 0x8030, kRbx, 0x7777});
  // No pdata entry covers this pc, so the return address is read straight from rsp.
  cases.push_back({"leaf function (no entry)", pushAlloc, {}, kFunctionEnd + 0x40, true,
                   {{0x8000, kRet}}, 0x8000, 0, true, kRet, 0x8008});
  // With exactPc false, a pc equal to the function's end still unwinds by this function's info,
  // unlike the leaf case.
  cases.push_back({"return address just past the function's end", pushAlloc, {}, kFunctionEnd, false,
                   {{0x8020, 0xBEEF}, {0x8028, kRet}}, 0x8000, 0, true, kRet, 0x8030, kRbp, 0xBEEF});
  cases.push_back({"machine frame", machineFrame, {}, kFunction + 0x10, true,
                   {{0x8000, kRet}, {0x8018, 0xABCDE0}}, 0x8000, 0, true, kRet, 0xABCDE0});
  cases.push_back({"chain that loops", loop, {}, kFunction + 0x10, true, {}, 0x8000, 0, false, 0, 0, kRbp, 0,
                   "chained more than 32"});
  cases.push_back({"unknown unwind code", unknownOp, {}, kFunction + 0x10, true, {}, 0x8000, 0, false, 0, 0,
                   kRbp, 0, "bad unwind code 11"});
  // An empty stack map makes every read fail.
  cases.push_back({"stack not in the dump", pushAlloc, {}, kFunction + 0x10, true, {}, 0x8000, 0, false, 0, 0,
                   kRbp, 0, "not in the dump"});
  return cases;
}

TEST(X64Unwind, TableOfUnwindInformation) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    PeImage image = Image(c.info, c.second ? &*c.second : nullptr);
    ASSERT_TRUE(image.valid());
    CpuContext callee;
    callee.rip = kBase + c.pcRva;
    callee.reg[kRsp] = c.rsp;
    callee.reg[kRbp] = c.rbp;
    MemoryReader read = [&](uint64_t address, uint64_t* value) {
      auto it = c.stack.find(address);
      if (it == c.stack.end()) return false;
      *value = it->second;
      return true;
    };
    CpuContext caller;
    std::string problem;
    bool ok = UnwindX64(image, kBase, callee, c.exactPc, read, &caller, &problem);
    ASSERT_EQ(ok, c.ok) << problem;
    if (!ok) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      continue;
    }
    EXPECT_EQ(caller.rip, c.rip);
    EXPECT_EQ(caller.rsp(), c.callerRsp);
    // regValue 0 marks cases with no register to check.
    if (c.regValue != 0) {
      EXPECT_EQ(caller.reg[c.reg], c.regValue) << X64RegisterName(c.reg);
    }
  }
}

TEST(X64Unwind, CodesRunningPastTheFileAreRefused) {
  Info info;
  info.claimedCodes = 255;
  // The info sits 8 bytes before the end of the section's file data.
  Bytes section(0x200, 0);
  dumptest::PutU32(&section, 0, kFunction);
  dumptest::PutU32(&section, 4, kFunctionEnd);
  dumptest::PutU32(&section, 8, dumptest::kSectionRva + 0x1F8);
  PutInfo(&section, dumptest::kSectionRva + 0x1F8, info);
  PeImage image(dumptest::MakePe(0x3000, 1, section, kPdataRva, 1));
  CpuContext callee;
  callee.rip = kBase + kFunction + 4;
  CpuContext caller;
  std::string problem;
  // The reader fails every read, so only the bounds check can yield the expected text.
  EXPECT_FALSE(UnwindX64(image, kBase, callee, true, [](uint64_t, uint64_t*) { return false; }, &caller, &problem));
  EXPECT_NE(problem.find("run past the file"), std::string::npos) << problem;
}

}  // namespace
