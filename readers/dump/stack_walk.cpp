#include "readers/dump/stack_walk.h"

#include "readers/dump/x64_unwind.h"

namespace {

// Words searched for a return address: Breakpad's figures, with a wider
// search for the caller of the context frame.
constexpr unsigned kScanWords = 40;
constexpr unsigned kContextScanWords = kScanWords * 4;
// A frame pointer found below a return address is taken for the caller's
// only when the caller's frame would be at most this large (Breakpad's limit).
constexpr uint64_t kMaxFrameGap = 128 * 1024;
// An ARM64 frame record: the caller's x29, then the return address.
constexpr uint64_t kArm64RecordSize = 16;

class Walker {
 public:
  Walker(const minidump::Minidump& dump, const minidump::Thread* thread, const ImageLookup& images)
      : dump_(dump), thread_(thread), images_(images),
        read_([this](uint64_t address, uint64_t* value) { return dump_.ReadU64(address, value, thread_); }) {
    // Every bit up to the highest one an address in a module uses.
    for (const minidump::Module& module : dump_.modules) addressMask_ |= module.end();
    for (unsigned shift = 1; shift < 64; shift *= 2) addressMask_ |= addressMask_ >> shift;
  }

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
  // One ARM64 step without unwind tables: from the context frame, its link
  // register unless the frame record x29 points at already holds that same
  // address (the function stored it there itself); then the frame record
  // x29 points at (the caller's x29 and the return address), as all three
  // systems' ABIs keep them; else a scan, after which x29 is restored from
  // just below the return address when that looks like a frame record.
  // `sameStackPointer`: the caller was found through the link register, and
  // a function that stored nothing has its caller's stack pointer.
  bool StepArm64(const CpuContext& callee, bool fromContextFrame, CpuContext* caller, FrameTrust* trust,
                 bool* sameStackPointer);
  // A return address with pointer authentication bits (Apple's arm64e)
  // above the bits any module's address uses, without them when that lands
  // in a module; any other value as it is.
  uint64_t StripPointerAuthentication(uint64_t value) const;
  bool StepAmd64(const StackFrame& callee, const CpuContext& context, bool fromContextFrame, CpuContext* caller,
                 FrameTrust* trust, std::string* unwindProblem);

  const minidump::Minidump& dump_;
  const minidump::Thread* thread_;
  const ImageLookup& images_;
  MemoryReader read_;
  uint64_t addressMask_ = 0;
};

bool Walker::LooksLikeReturnAddress(uint64_t value) const {
  if (value == 0) return false;
  const minidump::Module* module = dump_.ModuleAt(value - 1);
  if (module == nullptr) return false;
  const PeImage* image = images_(*module);
  return image == nullptr || image->Executable(static_cast<uint32_t>(value - 1 - module->base));
}

bool Walker::ReadWord(const CpuContext& context, uint64_t address, uint64_t* value) const {
  if (context.cpu != Cpu::kX86) return dump_.ReadU64(address, value, thread_);
  uint32_t word = 0;
  if (address > 0xFFFFFFFFu - 3 || !dump_.ReadU32(address, &word, thread_)) return false;
  *value = word;
  return true;
}

bool Walker::Scan(const CpuContext& callee, bool fromContextFrame, CpuContext* caller, uint64_t* foundAt) {
  unsigned words = fromContextFrame ? kContextScanWords : kScanWords;
  uint64_t wordSize = callee.cpu == Cpu::kX86 ? 4 : 8;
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

uint64_t Walker::StripPointerAuthentication(uint64_t value) const {
  uint64_t stripped = value & addressMask_;
  return stripped != value && LooksLikeReturnAddress(stripped) ? stripped : value;
}

bool Walker::StepArm64(const CpuContext& callee, bool fromContextFrame, CpuContext* caller, FrameTrust* trust,
                       bool* sameStackPointer) {
  *caller = callee;
  caller->lr = 0;
  *trust = FrameTrust::kFramePointer;
  // A record lies on the stack at or above the stack pointer, aligned; the
  // caller's record lies above it, so a chain that loops or leads down the
  // stack ends here.
  const uint64_t record = callee.reg[kRbp];
  uint64_t savedFp = 0, savedLr = 0;
  bool haveRecord = record % 8 == 0 && record >= callee.rsp() && record <= UINT64_MAX - kArm64RecordSize &&
                    ReadWord(callee, record, &savedFp) && ReadWord(callee, record + 8, &savedLr);
  if (haveRecord) savedLr = StripPointerAuthentication(savedLr);
  if (fromContextFrame) {
    const uint64_t lr = StripPointerAuthentication(callee.lr);
    if (LooksLikeReturnAddress(lr) && !(haveRecord && savedLr == lr)) {
      caller->rip = lr;
      *sameStackPointer = true;
      return true;
    }
  }
  if (haveRecord && (savedLr == 0 || LooksLikeReturnAddress(savedLr))) {
    caller->rip = savedLr;
    caller->reg[kRsp] = record + kArm64RecordSize;
    caller->reg[kRbp] = savedFp;
    return true;
  }
  *trust = FrameTrust::kScan;
  uint64_t foundAt = 0;
  if (!Scan(callee, fromContextFrame, caller, &foundAt)) return false;
  caller->lr = 0;
  uint64_t restoredAt = foundAt - 8, restored = 0;
  if (foundAt >= 8 && ReadWord(callee, restoredAt, &restored) && restored > restoredAt &&
      restored - restoredAt <= kMaxFrameGap)
    caller->reg[kRbp] = restored;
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
    bool sameStackPointer = false;
    bool found = false;
    switch (context.cpu) {
      case Cpu::kX86: found = StepX86(context, fromContextFrame, &caller, &trust); break;
      case Cpu::kArm64: found = StepArm64(context, fromContextFrame, &caller, &trust, &sameStackPointer); break;
      case Cpu::kAmd64:
        found = StepAmd64(callee, context, fromContextFrame, &caller, &trust, &unwindProblem);
        break;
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
    if (caller.rsp() < context.rsp() || (caller.rsp() == context.rsp() && !sameStackPointer)) {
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
