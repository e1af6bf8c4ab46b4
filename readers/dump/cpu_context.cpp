/*
 * Copies the integer registers out of a dump's raw CONTEXT bytes into a CpuContext, with one
 * function for each CPU layout. Each function first checks with Holds that the bytes cover every
 * register it reads, then reads them with the unchecked little-endian accessors. The x86 and ARM64
 * readers put their registers in the AMD64 slots, so a stack walk reads rsp and rip the same way
 * for every CPU.
 */
#include "readers/dump/cpu_context.h"

namespace {

constexpr uint64_t kFlagsOffset = 0x30;
// Register i sits at 0x78 + 8 * i: r15 (i = 15) lands at 0xf0, just before rip at 0xf8.
constexpr uint64_t kRaxOffset = 0x78;  // rax ... r15 follow in register-number order
constexpr uint64_t kRipOffset = 0xf8;

// x86: ContextFlags at 0; the integer registers from 0x9c, not in register-number order.
constexpr uint64_t kX86Offsets[8] = {
    0xb0,  // eax
    0xac,  // ecx
    0xa8,  // edx
    0xa4,  // ebx
    0xc4,  // esp
    0xb4,  // ebp
    0xa0,  // esi
    0x9c,  // edi
};
constexpr uint64_t kEipOffset = 0xb8;

// ARM64, either layout: x0 ... x28 from 8, then x29, x30, sp and pc.
constexpr uint64_t kArm64FpOffset = 0xf0;
constexpr uint64_t kArm64LrOffset = 0xf8;
constexpr uint64_t kArm64SpOffset = 0x100;
constexpr uint64_t kArm64PcOffset = 0x108;

const char* const kNames[kX64RegisterCount] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp",
                                               "rsi", "rdi", "r8",  "r9",  "r10", "r11",
                                               "r12", "r13", "r14", "r15"};

}  // namespace

bool ParseAmd64Context(ByteView bytes, CpuContext* context) {
  if (!bytes.Holds(0, kAmd64ContextSize)) return false;
  context->cpu = Cpu::kAmd64;
  context->flags = bytes.U32At(kFlagsOffset);
  for (unsigned i = 0; i < kX64RegisterCount; ++i) context->reg[i] = bytes.U64At(kRaxOffset + 8 * i);
  context->rip = bytes.U64At(kRipOffset);
  return true;
}

bool ParseX86Context(ByteView bytes, CpuContext* context) {
  if (!bytes.Holds(0, kX86ContextRegistersSize)) return false;
  *context = CpuContext();
  context->cpu = Cpu::kX86;
  context->flags = bytes.U32At(0);
  // Slot i takes the x86 register numbered i, so reg[kRsp] holds esp, read from 0xc4.
  for (unsigned i = 0; i < 8; ++i) context->reg[i] = bytes.U32At(kX86Offsets[i]);
  context->rip = bytes.U32At(kEipOffset);
  return true;
}

bool ParseArm64Context(ByteView bytes, CpuContext* context) {
  if (!bytes.Holds(0, kArm64ContextRegistersSize)) return false;
  *context = CpuContext();
  context->cpu = Cpu::kArm64;
  context->flags = bytes.U32At(0);
  // Only fp, lr, sp and pc are read; x0 ... x28 and the other slots stay zero from the reset
  // above.
  context->reg[kRbp] = bytes.U64At(kArm64FpOffset);
  context->lr = bytes.U64At(kArm64LrOffset);
  context->reg[kRsp] = bytes.U64At(kArm64SpOffset);
  context->rip = bytes.U64At(kArm64PcOffset);
  return true;
}

// An index past r15 gives "?" instead of reading beyond the table.
const char* X64RegisterName(unsigned reg) { return reg < kX64RegisterCount ? kNames[reg] : "?"; }
