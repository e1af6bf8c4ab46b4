// GetDecodeMemSize: the decode memory estimate for this machine's processors.
#include <windows.h>

#include "log/wide_string.h"
#include "qk_log.h"
#include "qk_settings.h"
#include "settings/decode_memory_profile.h"

namespace {

constexpr wchar_t kUnsupported[] = L"QK_Log::GetDecodeMemSize [0],Cant Support Detect dwfourcc[%d]";
constexpr wchar_t kEstimate[] = L"QK_Log::GetDecodeMemSize[%f]MB";

}  // namespace

extern "C" QK_API int GetDecodeMemSize(unsigned int dwFourcc, int width, int height, int bitDepth) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);

  const DecodeMemProfile* profile = FindDecodeMemProfile(dwFourcc);
  if (profile == nullptr) {
    QKLogEx(AsUtf16(kUnsupported), static_cast<int>(dwFourcc));
    return 0;
  }
  double estimate =
      EstimateDecodeMemMB(*profile, width, height, bitDepth, system.dwNumberOfProcessors);
  QKLogEx(AsUtf16(kEstimate), estimate);
  return TruncateDecodeMemMB(estimate);
}
