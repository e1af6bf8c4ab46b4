// GetDecodeMemSize: the decode memory estimate for this machine's processors.
#include "settings/decode_memory.h"

#include <windows.h>

#include <atomic>

#include "base/wide_string.h"
#include "qk_log.h"
#include "qk_settings.h"
#include "settings/decode_memory_profile.h"

namespace {

constexpr wchar_t kUnsupported[] = L"QK_Log::GetDecodeMemSize [0],Cant Support Detect dwfourcc[%d]";
constexpr wchar_t kEstimate[] = L"QK_Log::GetDecodeMemSize[%f]MB";

unsigned SystemProcessorCount() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

// The processor count source is an atomic function pointer, so a swap made by
// SetProcessorCountSource is seen whole by an estimate on another thread; it starts at the
// system's count.
std::atomic<ProcessorCountSource> g_processorCount{&SystemProcessorCount};

}  // namespace

ProcessorCountSource SetProcessorCountSource(ProcessorCountSource source) {
  // Passing back the returned source restores whatever was in place before, and null always
  // restores the system count.
  return g_processorCount.exchange(source != nullptr ? source : &SystemProcessorCount);
}

extern "C" QK_API int GetDecodeMemSize(unsigned int dwFourcc, int width, int height, int bitDepth) {
  // The count is taken before the codec is looked up, so the source is called even for an
  // unsupported FOURCC.
  const unsigned processors = g_processorCount.load()();
  const DecodeMemProfile* profile = FindDecodeMemProfile(dwFourcc);
  if (profile == nullptr) {
    QKLogEx(AsUtf16(kUnsupported), static_cast<int>(dwFourcc));
    return 0;
  }
  // For example, "H264" at 1920×1080, 8 bits, 8 processors: band 1080, coefficient 111.79 +
  // (145.82 − 111.79) × 4 × 0.125 = 128.805, and pixels equal the band's, so 128.805 MB, returned
  // as 128.
  double estimate = EstimateDecodeMemMB(*profile, width, height, bitDepth, processors);
  QKLogEx(AsUtf16(kEstimate), estimate);
  return TruncateDecodeMemMB(estimate);
}
