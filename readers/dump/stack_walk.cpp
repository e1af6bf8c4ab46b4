#include "dump/stack_walk.h"

#include "dump/x64_unwind.h"

namespace {

// Words searched for a return address: Breakpad's figures, with a wider
// search for the caller of the context frame.
constexpr unsigned kScanWords = 40;
constexpr unsigned kContextScanWords = kScanWords * 4;
// A frame pointer found below a return address is taken for the caller's
// only when the caller's frame would be at most this large (Breakpad's limit).
constexpr uint64_t kMaxFrameGap = 128 * 1024;

class Walker {
 public:
  Walker(const minidump::Minidump& dump, const minidump::Thread* thread, const ImageLookup& images)
      : dump_(dump), thread_(thread), images_(images),
        read_([this](uint64_t address, uint64_t* value) { return dump_.ReadU64(address, value, thread_); }) {}

  StackWalk Run(const CpuContext& start);

 private:
  // Whether a value read from the stack may be a return address: the byte
  // before it (the end of a call) lies in a module, in its code when the
  // module's file says where that is. A module's first byte never follows a
  // call, so a module handle left on the stack is not taken.
  bool LooksLikeReturnAddress(uint64_t value) const;
  bool ReadWord(const CpuContext& context, uint64_t address, uint64_t* value) const;
  bool Scan(const CpuContext& callee, bool fromContextFrame, CpuContext* caller, uint64_t* foundAt);
  // One x86 step without symbols, as Breakpad takes it: the frame-pointer
  // chain (the return address above the saved ebp that ebp points at), else
  // a scan, after which ebp is restored from just below the return address
  // when it holds a plausible frame pointer.
  bool StepX86(const CpuContext& callee, bool fromContextFrame, CpuContext* caller, FrameTrust* trust);
  bool StepAmd64(const StackFrame& callee, const CpuContext& context, bool fromContextFrame, CpuContext* caller,
                 FrameTrust* trust, std::string* unwindProblem);

  const minidump::Minidump& dump_;
  const minidump::Thread* thread_;
  const ImageLookup& images_;
  MemoryReader read_;
};

bool Walker::LooksLikeReturnAddress(uint64_t value) const {
  if (value == 0) return false;
  const minidump::Module* module = dump_.ModuleAt(value - 1);
  if (module == nullptr) return false;
  const PeImage* image = images_(*module);
  return image == nullptr || image->Executable(static_cast<uint32_t>(value - 1 - module->base));
}

bool Walker::ReadWord(const CpuContext& context, uint64_t address, uint64_t* value) const {
  if (context.cpu == Cpu::kAmd64) return dump_.ReadU64(address, value, thread_);
  uint32_t word = 0;
  if (address > 0xFFFFFFFFu - 3 || !dump_.ReadU32(address, &word, thread_)) return false;
  *value = word;
  return true;
}

bool Walker::Scan(const CpuContext& callee, bool fromContextFrame, CpuContext* caller, uint64_t* foundAt) {
  unsigned words = fromContextFrame ? kContextScanWords : kScanWords;
  uint64_t wordSize = callee.cpu == Cpu::kAmd64 ? 8 : 4;
  uint64_t at = callee.rsp();
  for (unsigned i = 0; i < words; ++i, at += wordSize) {
    uint64_t value;
    if (!ReadWord(callee, at, &value)) return false;
    if (LooksLikeReturnAddress(value)) {
      *caller = callee;
      caller->rip = value;
      caller->reg[kRsp] = at + wordSize;
      *foundAt = at;
      return true;
    }
  }
  return false;
}

bool Walker::StepX86(const CpuContext& callee, bool fromContextFrame, CpuContext* caller, FrameTrust* trust) {
  uint64_t ebp = callee.reg[kRbp], returnAddress = 0, savedEbp = 0;
  if (ebp <= 0xFFFFFFFFu - 8 && ReadWord(callee, ebp + 4, &returnAddress) && ReadWord(callee, ebp, &savedEbp)) {
    *caller = callee;
    caller->rip = returnAddress;
    caller->reg[kRsp] = ebp + 8;
    caller->reg[kRbp] = savedEbp;
    *trust = FrameTrust::kFramePointer;
    return true;
  }
  uint64_t foundAt = 0;
  if (!Scan(callee, fromContextFrame, caller, &foundAt)) return false;
  uint64_t restoredAt = foundAt - 4, restored = 0;
  if (foundAt >= 4 && ReadWord(callee, restoredAt, &restored) && restored > restoredAt &&
      restored - restoredAt <= kMaxFrameGap)
    caller->reg[kRbp] = restored;
  *trust = FrameTrust::kScan;
  return true;
}

bool Walker::StepAmd64(const StackFrame& callee, const CpuContext& context, bool fromContextFrame,
                       CpuContext* caller, FrameTrust* trust, std::string* unwindProblem) {
  if (callee.module != nullptr) {
    const PeImage* image = images_(*callee.module);
    if (image != nullptr && image->pe32Plus()) {
      *trust = FrameTrust::kCfi;
      if (UnwindX64(*image, callee.module->base, context, fromContextFrame, read_, caller, unwindProblem))
        return true;
    }
  }
  *trust = FrameTrust::kScan;
  uint64_t foundAt = 0;
  return Scan(context, fromContextFrame, caller, &foundAt);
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
    bool fromContextFrame = walk.frames.size() == 1;
    CpuContext caller;
    FrameTrust trust = FrameTrust::kScan;
    std::string unwindProblem;
    bool found = context.cpu == Cpu::kX86
                     ? StepX86(context, fromContextFrame, &caller, &trust)
                     : StepAmd64(callee, context, fromContextFrame, &caller, &trust, &unwindProblem);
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
    // A return address follows its call: the module is the one holding the byte before it.
    walk.frames.push_back({context.rip, context.rsp(), trust, dump_.ModuleAt(context.rip - 1)});
  }
  return walk;
}

}  // namespace

const char* FrameTrustName(FrameTrust trust) {
  switch (trust) {
    case FrameTrust::kContext: return "context";
    case FrameTrust::kCfi: return "cfi";
    case FrameTrust::kFramePointer: return "frame_pointer";
    case FrameTrust::kScan: return "scan";
  }
  return "?";
}

StackWalk WalkStack(const minidump::Minidump& dump, const minidump::Thread* thread,
                    const CpuContext& start, const ImageLookup& images) {
  return Walker(dump, thread, images).Run(start);
}
