// The integer registers of a thread context as a dump stores it and as a
// stack walk moves it: Windows' CONTEXT for AMD64 (0x4d0 bytes) or for x86
// (716 bytes; eax ... edi kept in the slots of rax ... rdi, eip in rip).
#pragma once

#include <cstdint>

#include "dump/byte_view.h"

// Register numbers as the unwind codes of a PE file name them. The first
// eight are also the x86 registers' numbers.
enum X64Register : unsigned {
  kRax, kRcx, kRdx, kRbx, kRsp, kRbp, kRsi, kRdi,
  kR8, kR9, kR10, kR11, kR12, kR13, kR14, kR15,
  kX64RegisterCount
};

enum class Cpu : uint8_t { kAmd64, kX86 };

struct CpuContext {
  Cpu cpu = Cpu::kAmd64;
  uint64_t reg[kX64RegisterCount] = {};
  uint64_t rip = 0;
  uint32_t flags = 0;  // ContextFlags as stored

  uint64_t rsp() const { return reg[kRsp]; }
};

// The size a dump's AMD64 context takes.
constexpr uint32_t kAmd64ContextSize = 0x4d0;
// The size of an x86 context, and the part of it that holds the integer
// registers (the 512 bytes of extended registers follow).
constexpr uint32_t kX86ContextSize = 716;
constexpr uint32_t kX86ContextRegistersSize = 0xcc;

// The CPU bits of ContextFlags.
constexpr uint32_t kContextCpuMask = 0xFFFFFF00;
constexpr uint32_t kContextAmd64 = 0x00100000;
constexpr uint32_t kContextX86 = 0x00010000;

// Reads a context from its bytes; false when they are fewer than the CPU's
// context needs.
bool ParseAmd64Context(ByteView bytes, CpuContext* context);
bool ParseX86Context(ByteView bytes, CpuContext* context);

// "rax", "r15", ...
const char* X64RegisterName(unsigned reg);
