// The integer registers of a thread context as a dump stores it and as a
// stack walk moves it: Windows' CONTEXT for AMD64 (0x4d0 bytes), for x86
// (716 bytes; eax ... edi kept in the slots of rax ... rdi, eip in rip) or
// for ARM64 (sp in the slot of rsp, the frame pointer x29 in that of rbp, pc
// in rip, the link register x30 in lr).
#pragma once

#include <cstdint>

#include "readers/dump/byte_view.h"

// Register numbers as the unwind codes of a PE file name them. The first
// eight are also the x86 registers' numbers.
enum X64Register : unsigned {
  kRax, kRcx, kRdx, kRbx, kRsp, kRbp, kRsi, kRdi,
  kR8, kR9, kR10, kR11, kR12, kR13, kR14, kR15,
  kX64RegisterCount
};

enum class Cpu : uint8_t { kAmd64, kX86, kArm64 };

struct CpuContext {
  Cpu cpu = Cpu::kAmd64;
  uint64_t reg[kX64RegisterCount] = {};
  uint64_t rip = 0;
  uint64_t lr = 0;     // ARM64 only: x30, the return address while a function has not stored it
  uint32_t flags = 0;  // ContextFlags as stored (the low half of the old ARM64 layout's 64 bits)

  uint64_t rsp() const { return reg[kRsp]; }
};

// The size a dump's AMD64 context takes.
constexpr uint32_t kAmd64ContextSize = 0x4d0;
// The size of an x86 context, and the part of it that holds the integer
// registers (the 512 bytes of extended registers follow).
constexpr uint32_t kX86ContextSize = 716;
constexpr uint32_t kX86ContextRegistersSize = 0xcc;
// ARM64 comes in two layouts that keep x0 ... x30, sp and pc at the same
// offsets: Windows' CONTEXT_ARM64 (0x390 bytes: 32-bit flags, cpsr, the
// registers, then the vector and debug registers), which Crashpad and
// Breakpad write on every system, and the layout of Breakpad's older Linux
// and iOS clients (0x31c bytes: 64-bit flags, the registers, then cpsr and
// the vector registers). Both hold the integer registers in their first
// 0x110 bytes.
constexpr uint32_t kArm64ContextSize = 0x390;
constexpr uint32_t kArm64OldContextSize = 0x31c;
constexpr uint32_t kArm64ContextRegistersSize = 0x110;

// The CPU bits of ContextFlags.
constexpr uint32_t kContextCpuMask = 0xFFFFFF00;
constexpr uint32_t kContextAmd64 = 0x00100000;
constexpr uint32_t kContextX86 = 0x00010000;
constexpr uint32_t kContextArm64 = 0x00400000;
constexpr uint32_t kContextArm64Old = 0x80000000;  // Breakpad's own, in the low half of 64-bit flags

// Reads a context from its bytes; false when they are fewer than the CPU's
// context needs.
bool ParseAmd64Context(ByteView bytes, CpuContext* context);
bool ParseX86Context(ByteView bytes, CpuContext* context);
bool ParseArm64Context(ByteView bytes, CpuContext* context);

// "rax", "r15", ...
const char* X64RegisterName(unsigned reg);
