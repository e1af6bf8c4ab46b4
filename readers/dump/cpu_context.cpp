#include "dump/cpu_context.h"

namespace {

constexpr uint64_t kFlagsOffset = 0x30;
constexpr uint64_t kRaxOffset = 0x78;  // rax ... r15 follow in register-number order
constexpr uint64_t kRipOffset = 0xf8;

const char* const kNames[kX64RegisterCount] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp",
                                               "rsi", "rdi", "r8",  "r9",  "r10", "r11",
                                               "r12", "r13", "r14", "r15"};

}  // namespace

bool ParseAmd64Context(ByteView bytes, CpuContext* context) {
  if (!bytes.Holds(0, kAmd64ContextSize)) return false;
  context->flags = bytes.U32At(kFlagsOffset);
  for (unsigned i = 0; i < kX64RegisterCount; ++i) context->reg[i] = bytes.U64At(kRaxOffset + 8 * i);
  context->rip = bytes.U64At(kRipOffset);
  return true;
}

const char* X64RegisterName(unsigned reg) { return reg < kX64RegisterCount ? kNames[reg] : "?"; }
