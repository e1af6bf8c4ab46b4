// DumpAnalysis: a dump read and its stacks walked, with names where the
// modules' files give them: what `qklog dump show` prints as text or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/dump/minidump.h"
#include "readers/dump/module_files.h"
#include "readers/dump/stack_walk.h"

struct FrameReport {
  StackFrame frame;
  std::string module;       // file name, empty when the address is in no module
  uint64_t moduleOffset = 0;
  std::string function;     // empty when unknown
  uint64_t functionOffset = 0;
  bool hasFunctionOffset = true;  // false: a name from debug information, without its start
  std::string file;         // source file, empty when unknown
  int line = 0;             // 0 when unknown

  // "module!Function+0x1f", "module+0x15eb" or "0x..." as the frame allows.
  std::string Location() const;
};

struct ThreadReport {
  uint32_t id = 0;
  bool walked = false;  // false: no context to start from
  std::vector<FrameReport> frames;
  std::string end;      // why the walk stopped
};

struct DumpAnalysis {
  const minidump::Minidump* dump = nullptr;
  int crashingThread = -1;  // index into threads; -1 without an exception
  // One per thread of the dump, in its order (unwalked ones without frames),
  // then the faulting thread when the thread list lacks it.
  std::vector<ThreadReport> threads;
  // What limited the walks, beside the dump's own notes: module files found
  // but refused (their frames were scanned for) and debug files refused,
  // x86 modules' lack of unwind tables, ARM64 unwind tables not read.
  std::vector<std::string> notes;
};

// Walks the faulting thread (from the exception's context), and every other
// thread too when allThreads is set.
DumpAnalysis AnalyseDump(const minidump::Minidump& dump, ModuleFiles* files, bool allThreads);

// "0x1f" style hex.
std::string HexText(uint64_t value);
