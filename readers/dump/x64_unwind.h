// One step of an x86-64 stack walk through a module's own unwind information
// (.pdata entries and the UNWIND_INFO they point to): unwind codes, chained
// entries and leaf functions, the way the system's unwinder treats them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "readers/dump/cpu_context.h"
#include "readers/dump/pe_image.h"

// Reads 8 bytes of the process's memory; false when the dump lacks them.
using MemoryReader = std::function<bool(uint64_t address, uint64_t* value)>;

// At most this many UNWIND_INFO records are followed through chained
// entries; a longer chain is a loop in a damaged file.
constexpr int kMaxUnwindChain = 32;

// Computes the caller's context from `callee`, whose rip lies in `image`
// loaded at `imageBase`. `exactPc`: rip is where the thread stopped (the
// context frame); otherwise it is a return address, looked up one byte
// earlier so that a call ending a function finds that function. Returns false
// with *problem set when the unwind information or the stack cannot be read.
bool UnwindX64(const PeImage& image, uint64_t imageBase, const CpuContext& callee, bool exactPc,
               const MemoryReader& read, CpuContext* caller, std::string* problem);
