/*
 * Computes an x86-64 caller's registers from its callee's by replaying the PE unwind codes of the
 * function holding the pc. It finds the function table entry, reads the unwind information header
 * and codes, and undoes pushes, allocations, frame-register setup, saved registers and machine
 * frames against stack memory read through the given reader. It follows chained entries up to
 * kMaxUnwindChain, then pops the return address. A pc in no function is taken as a leaf whose
 * return address is at rsp.
 */
#include "readers/dump/x64_unwind.h"

namespace {

enum UnwindOp : uint8_t {
  kPushNonvol = 0,
  kAllocLarge = 1,
  kAllocSmall = 2,
  kSetFpreg = 3,
  kSaveNonvol = 4,
  kSaveNonvolFar = 5,
  kEpilog = 6,  // version 2: epilog descriptions, nothing to undo
  kSpareCode = 7,
  kSaveXmm128 = 8,
  kSaveXmm128Far = 9,
  kPushMachframe = 10,
};

// Tested against the five flag bits, byte 0 shifted right by 3.
constexpr uint8_t kChainInfo = 0x4;  // UNW_FLAG_CHAININFO

// Slots (16-bit units) an unwind code takes, itself included; 0 for an
// unknown code.
unsigned Slots(uint8_t op, uint8_t info) {
  switch (op) {
    case kPushNonvol: case kAllocSmall: case kSetFpreg: case kPushMachframe: case kEpilog: return 1;
    case kAllocLarge: return info == 0 ? 2 : 3;
    case kSaveNonvol: case kSaveXmm128: case kSpareCode: return 2;
    case kSaveNonvolFar: case kSaveXmm128Far: return 3;
    default: return 0;
  }
}

// Lowercase digits without leading zeros; 0 gives "0x0".
std::string Hex(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return "0x" + text;
}

}  // namespace

// caller is written only on success; on failure problem says why.
bool UnwindX64(const PeImage& image, uint64_t imageBase, const CpuContext& callee, bool exactPc,
               const MemoryReader& read, CpuContext* caller, std::string* problem) {
  CpuContext context = callee;
  uint64_t pc = callee.rip;
  // The unsigned subtraction wraps for a pc below imageBase, so that is rejected too.
  if (pc - imageBase > 0xFFFFFFFFu) {
    *problem = "address " + Hex(pc) + " outside the image";
    return false;
  }
  uint32_t rva = static_cast<uint32_t>(pc - imageBase);
  // A return address may follow a call that ends its function, so the byte before it is looked up;
  // the exact pc is used for the context frame.
  uint32_t lookup = exactPc || rva == 0 ? rva : rva - 1;
  const RuntimeFunction* found = image.FunctionAt(lookup);
  auto pop = [&](uint64_t* into) {
    if (!read(context.reg[kRsp], into)) {
      *problem = "stack at " + Hex(context.reg[kRsp]) + " not in the dump";
      return false;
    }
    context.reg[kRsp] += 8;
    return true;
  };
  if (found == nullptr) {
    // A leaf function: no frame of its own, the return address is on top.
    if (!pop(&context.rip)) return false;
    *caller = context;
    return true;
  }
  RuntimeFunction function = *found;
  bool machineFrame = false;
  for (int chain = 0;; ++chain) {
    if (chain == kMaxUnwindChain) {
      *problem = "unwind information chained more than " + std::to_string(kMaxUnwindChain) +
                 " times (a loop?)";
      return false;
    }
    ByteView info = image.At(function.unwindInfo);
    if (!info.Holds(0, 4)) {
      *problem = "unwind information at " + Hex(function.unwindInfo) + " not in the file";
      return false;
    }
    uint8_t version = info.data()[0] & 7, flags = info.data()[0] >> 3;
    uint8_t prologSize = info.data()[1], codeCount = info.data()[2];
    uint8_t frameRegister = info.data()[3] & 15, frameOffset = info.data()[3] >> 4;
    if (version != 1 && version != 2) {
      *problem = "unwind information version " + std::to_string(version) + " at " +
                 Hex(function.unwindInfo);
      return false;
    }
    if (!info.Holds(4, 2u * codeCount)) {
      *problem = "unwind codes at " + Hex(function.unwindInfo) + " run past the file";
      return false;
    }
    // The frame register minus 16 × frameOffset is rsp as it was when the frame register was set,
    // e.g. rbp with offset 2 gives rbp − 32.
    uint64_t frame = frameRegister != 0 ? context.reg[frameRegister] - 16u * frameOffset : context.reg[kRsp];
    // Inside the prolog only the codes of the instructions already run apply.
    uint32_t prologOffset = 0xFFFFFFFF;
    // Only the first entry can be partway through its prolog; chained entries belong to code whose
    // prolog has fully run.
    if (chain == 0 && rva >= function.begin && rva - function.begin < prologSize)
      prologOffset = rva - function.begin;
    for (unsigned i = 0; i < codeCount;) {
      uint8_t offset = info.data()[4 + 2 * i];
      uint8_t op = info.data()[5 + 2 * i] & 15, opInfo = info.data()[5 + 2 * i] >> 4;
      unsigned slots = Slots(op, opInfo);
      if (slots == 0 || i + slots > codeCount) {
        *problem = "bad unwind code " + std::to_string(op) + " at " + Hex(function.unwindInfo);
        return false;
      }
      auto slot = [&](unsigned k) { return info.U16At(4 + 2 * (i + k)); };
      // A code's offset is where its instruction ends, so a pc at or past it means that
      // instruction has run.
      bool applies = prologOffset == 0xFFFFFFFF || offset <= prologOffset;
      if (applies) {
        switch (op) {
          case kPushNonvol: {
            uint64_t value;
            if (!pop(&value)) return false;
            context.reg[opInfo] = value;
            break;
          }
          case kAllocLarge:
            // Info 0: the next slot holds size / 8 (0x10 gives 128 bytes); info 1: two slots hold
            // the 32-bit size, low half first.
            context.reg[kRsp] += opInfo == 0 ? 8u * slot(1) : (uint64_t{slot(2)} << 16 | slot(1));
            break;
          // Info 3 undoes a 3 × 8 + 8 = 32-byte allocation.
          case kAllocSmall: context.reg[kRsp] += 8u * opInfo + 8; break;
          case kSetFpreg: context.reg[kRsp] = frame; break;
          case kSaveNonvol:
          case kSaveNonvolFar: {
            uint64_t at = frame + (op == kSaveNonvol ? 8u * slot(1) : (uint64_t{slot(2)} << 16 | slot(1)));
            uint64_t value;
            if (!read(at, &value)) {
              *problem = "saved register at " + Hex(at) + " not in the dump";
              return false;
            }
            context.reg[opInfo] = value;
            break;
          }
          case kPushMachframe: {
            // The system pushed a trap frame: rip, cs, eflags, rsp, ss (after
            // an error code when opInfo is 1).
            uint64_t base = context.reg[kRsp] + (opInfo != 0 ? 8 : 0), rsp;
            // rip is the frame's first word and rsp the fourth, after cs and eflags.
            if (!read(base, &context.rip) || !read(base + 24, &rsp)) {
              *problem = "machine frame at " + Hex(base) + " not in the dump";
              return false;
            }
            context.reg[kRsp] = rsp;
            machineFrame = true;
            break;
          }
          default: break;  // xmm saves and epilog notes change no integer register
        }
      }
      // A machine frame gives rip and rsp directly, so replaying stops and no return address is
      // popped.
      if (machineFrame) break;
      i += slots;
    }
    if (machineFrame || !(flags & kChainInfo)) break;
    // The chained entry follows the codes padded to an even count: 3 codes take 4 slots, so it
    // starts 4 + 8 = 12 bytes in.
    uint32_t chainedAt = function.unwindInfo + 4 + 2u * ((codeCount + 1u) & ~1u);
    if (!image.RuntimeFunctionAt(chainedAt, &function)) {
      *problem = "chained unwind entry at " + Hex(chainedAt) + " not in the file";
      return false;
    }
  }
  if (!machineFrame && !pop(&context.rip)) return false;
  *caller = context;
  return true;
}
