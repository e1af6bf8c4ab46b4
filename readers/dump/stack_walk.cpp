#include "dump/stack_walk.h"

#include "dump/x64_unwind.h"

namespace {

// Words searched for a return address: Breakpad's figures, with a wider
// search for the caller of the context frame.
constexpr unsigned kScanWords = 40;
constexpr unsigned kContextScanWords = kScanWords * 4;

class Walker {
 public:
  Walker(const minidump::Minidump& dump, const minidump::Thread* thread, const ImageLookup& images)
      : dump_(dump), thread_(thread), images_(images),
        read_([this](uint64_t address, uint64_t* value) { return dump_.ReadU64(address, value, thread_); }) {}

  StackWalk Run(const CpuContext& start);

 private:
  // Whether a value read from the stack may be a return address.
  bool LooksLikeReturnAddress(uint64_t value) const;
  bool Scan(const CpuContext& callee, bool fromContextFrame, CpuContext* caller);

  const minidump::Minidump& dump_;
  const minidump::Thread* thread_;
  const ImageLookup& images_;
  MemoryReader read_;
};

bool Walker::LooksLikeReturnAddress(uint64_t value) const {
  const minidump::Module* module = dump_.ModuleAt(value);
  if (module == nullptr) return false;
  const PeImage* image = images_(*module);
  return image == nullptr || image->Executable(static_cast<uint32_t>(value - module->base));
}

bool Walker::Scan(const CpuContext& callee, bool fromContextFrame, CpuContext* caller) {
  unsigned words = fromContextFrame ? kContextScanWords : kScanWords;
  uint64_t at = callee.rsp();
  for (unsigned i = 0; i < words; ++i, at += 8) {
    uint64_t value;
    if (!read_(at, &value)) return false;
    if (LooksLikeReturnAddress(value)) {
      *caller = callee;
      caller->rip = value;
      caller->reg[kRsp] = at + 8;
      return true;
    }
  }
  return false;
}

StackWalk Walker::Run(const CpuContext& start) {
  StackWalk walk;
  CpuContext context = start;
  walk.frames.push_back({context.rip, context.rsp(), FrameTrust::kContext, dump_.ModuleAt(context.rip)});
  while (true) {
    if (walk.frames.size() == kMaxFrames) {
      walk.end = "stopped at " + std::to_string(kMaxFrames) + " frames";
      break;
    }
    const StackFrame& callee = walk.frames.back();
    CpuContext caller;
    FrameTrust trust = FrameTrust::kScan;
    bool found = false;
    std::string unwindProblem;
    if (callee.module != nullptr) {
      if (const PeImage* image = images_(*callee.module)) {
        found = UnwindX64(*image, callee.module->base, context, walk.frames.size() == 1, read_, &caller,
                          &unwindProblem);
        trust = FrameTrust::kCfi;
      }
    }
    if (!found) {
      trust = FrameTrust::kScan;
      found = Scan(context, walk.frames.size() == 1, &caller);
    }
    if (!found) {
      walk.end = unwindProblem.empty() ? "no return address found on the stack"
                                       : "unwind failed (" + unwindProblem + ") and no return address found on the stack";
      break;
    }
    if (caller.rip == 0) {
      walk.end = "end of the stack (return address 0)";
      break;
    }
    if (caller.rsp() <= context.rsp()) {
      walk.end = "the stack pointer did not grow";
      break;
    }
    context = caller;
    walk.frames.push_back({context.rip, context.rsp(), trust, dump_.ModuleAt(context.rip)});
  }
  return walk;
}

}  // namespace

const char* FrameTrustName(FrameTrust trust) {
  switch (trust) {
    case FrameTrust::kContext: return "context";
    case FrameTrust::kCfi: return "cfi";
    case FrameTrust::kScan: return "scan";
  }
  return "?";
}

StackWalk WalkStack(const minidump::Minidump& dump, const minidump::Thread* thread,
                    const CpuContext& start, const ImageLookup& images) {
  return Walker(dump, thread, images).Run(start);
}
