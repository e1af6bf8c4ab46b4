// The stack walk of one thread of a dump, x86-64, x86 or ARM64. Frame 0 is the
// context the caller gives (for the faulting thread, the exception's
// context). On x86-64 each further frame comes from the module's own unwind
// information when its PE file is at hand ("cfi"), otherwise from a scan of
// the stack for a value that points just past a call in a module's code
// ("scan"), as Breakpad does without symbol files. x86 modules carry no
// unwind tables: there each frame comes from the frame-pointer chain
// ("frame_pointer"), else from a scan, as Breakpad does without symbol files.
// ARM64 unwind tables are not read either: the context frame's caller comes
// from its link register (x30), every further frame from the frame record
// x29 points at (the caller's x29 and the return address: "frame_pointer"),
// and where that chain breaks, from a scan with the x86-64 rules ("scan").
//
// The walk is bounded: at most kMaxFrames frames, and it stops when the stack
// pointer does not grow, when a return address is 0, or when the stack
// cannot be read further. The one caller found through an ARM64 link
// register may keep its callee's stack pointer (a function that stored
// nothing on the stack has its caller's); every other frame's is higher.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "readers/dump/cpu_context.h"
#include "readers/dump/minidump.h"
#include "readers/dump/pe_image.h"

constexpr size_t kMaxFrames = 1024;

enum class FrameTrust { kContext, kCfi, kFramePointer, kScan };

// "context", "cfi", "frame_pointer", "scan" (minidump-stackwalk's names).
const char* FrameTrustName(FrameTrust trust);

struct StackFrame {
  uint64_t pc = 0;   // the instruction (frame 0) or the return address
  uint64_t rsp = 0;
  FrameTrust trust = FrameTrust::kContext;
  // The module holding pc (frame 0) or the call before it (pc - 1, a return
  // address); null when that lies in no module.
  const minidump::Module* module = nullptr;
};

struct StackWalk {
  std::vector<StackFrame> frames;
  std::string end;  // why the walk stopped where it did
};

// The PE image of a module, when its file is at hand; null otherwise.
using ImageLookup = std::function<const PeImage*(const minidump::Module&)>;

StackWalk WalkStack(const minidump::Minidump& dump, const minidump::Thread* thread,
                    const CpuContext& start, const ImageLookup& images);
