// Codes that modules hand each other and the library only stores: the GPU
// encoder choice, the inter black list flag, the OpenCL interop API, the
// playback dump speed and the card type.
#include <atomic>

#include "qk_settings.h"

namespace {

std::atomic<int> g_gpuEncodeType[3] = {{0}, {0}, {0}};
std::atomic<int> g_interBlackList{0};
std::atomic<int> g_openclWhichApi{-1};
std::atomic<int> g_playdumpSpeed{1};
std::atomic<int> g_winAtiVideoCardType{-1};

void WriteInt(int* out, const std::atomic<int>& value) {
  if (out != nullptr) *out = value.load(std::memory_order_relaxed);
}

}  // namespace

extern "C" {

QK_API void SetGpuEncodeType(int a, int b, int c) {
  g_gpuEncodeType[0].store(a, std::memory_order_relaxed);
  g_gpuEncodeType[1].store(b, std::memory_order_relaxed);
  g_gpuEncodeType[2].store(c, std::memory_order_relaxed);
}

QK_API void GetGpuEncodeType(int* a, int* b, int* c) {
  WriteInt(a, g_gpuEncodeType[0]);
  WriteInt(b, g_gpuEncodeType[1]);
  WriteInt(c, g_gpuEncodeType[2]);
}

QK_API void SetInterBlackList(int value) { g_interBlackList.store(value, std::memory_order_relaxed); }
QK_API int GetInterBackList(void) { return g_interBlackList.load(std::memory_order_relaxed); }

QK_API void SetZOVCurrentOpenclWhichAPI(int value) {
  g_openclWhichApi.store(value, std::memory_order_relaxed);
}
QK_API void GetZOVCurrentOpenclWhichAPI(int* out) { WriteInt(out, g_openclWhichApi); }

QK_API void SetPlaydumpSpeed(int value) {
  // Accumulates; an atomic add also keeps an overflow from being undefined.
  if (value == 0)
    g_playdumpSpeed.store(1, std::memory_order_relaxed);
  else
    g_playdumpSpeed.fetch_add(value, std::memory_order_relaxed);
}
QK_API int GetPlaydumpSpeed(void) { return g_playdumpSpeed.load(std::memory_order_relaxed); }

QK_API void SetWinAtiVideoCardType(int value) {
  g_winAtiVideoCardType.store(value, std::memory_order_relaxed);
}
QK_API int GetWinAtiVideoCardType(void) {
  return g_winAtiVideoCardType.load(std::memory_order_relaxed);
}

}  // extern "C"
