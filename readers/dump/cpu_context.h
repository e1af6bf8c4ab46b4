// The integer registers of an x86-64 thread context (Windows' CONTEXT for
// AMD64, 0x4d0 bytes), as a dump stores it and as a stack walk moves it.
#pragma once

#include <cstdint>

#include "dump/byte_view.h"

// Register numbers as the unwind codes of a PE file name them.
enum X64Register : unsigned {
  kRax, kRcx, kRdx, kRbx, kRsp, kRbp, kRsi, kRdi,
  kR8, kR9, kR10, kR11, kR12, kR13, kR14, kR15,
  kX64RegisterCount
};

struct CpuContext {
  uint64_t reg[kX64RegisterCount] = {};
  uint64_t rip = 0;
  uint32_t flags = 0;  // ContextFlags as stored

  uint64_t rsp() const { return reg[kRsp]; }
};

// The size a dump's AMD64 context takes.
constexpr uint32_t kAmd64ContextSize = 0x4d0;

// Reads a context from its bytes; false when they are fewer than an AMD64
// context needs.
bool ParseAmd64Context(ByteView bytes, CpuContext* context);

// "rax", "r15", ...
const char* X64RegisterName(unsigned reg);
