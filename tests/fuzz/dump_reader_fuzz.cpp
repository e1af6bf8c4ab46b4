// The dump reader and the stack walker together. Input: a 32-bit
// little-endian length, that many bytes of a PE image (served as the file of
// every module, so that its unwind tables steer the walk), then the dump.
// Checks: the walk stays within its bounds and every caller frame's stack
// pointer lies above its callee's; the image's debug information (CodeView
// record, debug link) reads within its bytes and never names a folder.
// Seeds: real fault dumps of the test host, trimmed to the faulting thread,
// 1 KiB of its stack and four modules, with and without the host's image
// trimmed to its headers, .pdata, .xdata and .edata; one with a small image
// made for it that holds a CodeView record and a .gnu_debuglink section named
// through the COFF string table, as MinGW's linker and objcopy write them;
// whole dumps other writers made (x86, padded lists, macOS, a fast fail,
// a damaged one; their sources in corpus/dump_reader/SOURCES.md); and ARM64
// dumps made for it in both context layouts: a chain of frame records with a
// signed return address, a record pointing at itself, a cut context.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "readers/dump/dump_analysis.h"
#include "readers/dump/minidump.h"
#include "readers/dump/pe_debug_info.h"
#include "readers/dump/pe_image.h"
#include "readers/dump/stack_walk.h"

namespace {

// Frame 1 of an ARM64 walk may keep frame 0's stack pointer (found through
// the link register); every other frame's lies above its callee's.
void CheckWalk(const StackWalk& walk, Cpu cpu) {
  FUZZ_CHECK(!walk.frames.empty() && walk.frames.size() <= kMaxFrames);
  for (size_t i = 1; i < walk.frames.size(); ++i) {
    bool sameAllowed = cpu == Cpu::kArm64 && i == 1 && walk.frames[i].trust == FrameTrust::kFramePointer;
    FUZZ_CHECK(walk.frames[i].rsp > walk.frames[i - 1].rsp ||
               (sameAllowed && walk.frames[i].rsp == walk.frames[i - 1].rsp));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t imageSize = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
  if (imageSize > size - 4) imageSize = static_cast<uint32_t>(size - 4);
  PeImage image(std::vector<uint8_t>(data + 4, data + 4 + imageSize));
  PeDebugInfo info = ReadPeDebugInfo(image);
  if (info.hasDebugLink) FUZZ_CHECK(info.debugLink.find_first_of("/\\") == std::string::npos);
  if (info.hasCodeView) FUZZ_CHECK(!info.DebugIdText().empty());
  // The dump gets a buffer of its own, exactly its size, so that a read past
  // its end is seen by the sanitizers.
  std::vector<uint8_t> bytes(data + 4 + imageSize, data + size);
  minidump::Minidump dump = minidump::Parse(ByteView(bytes.data(), bytes.size()));
  if (!dump.valid) FUZZ_CHECK(!dump.problems.empty());
  ImageLookup lookup = [&image](const minidump::Module&) { return image.valid() ? &image : nullptr; };
  for (const minidump::Thread& thread : dump.threads) {
    if (thread.context) CheckWalk(WalkStack(dump, &thread, *thread.context, lookup), thread.context->cpu);
  }
  if (dump.exception && dump.exception->context) {
    CheckWalk(WalkStack(dump, dump.FindThread(dump.exception->threadId), *dump.exception->context, lookup),
              dump.exception->context->cpu);
  }
  ModuleFiles none({});
  DumpAnalysis analysis = AnalyseDump(dump, &none, true);
  for (const ThreadReport& thread : analysis.threads) FUZZ_CHECK(thread.frames.size() <= kMaxFrames);
  return 0;
}
