// The Direct3D devices modules share for OpenCL interoperation, and the lock
// they serialise their use with. The library stores the pointers without
// reference counting and never takes the lock itself.
#include <atomic>
#include <mutex>

#include "base/wide_string.h"
#include "qk_log.h"
#include "qk_settings.h"
#include "settings/device_settings.h"

namespace {

constexpr wchar_t kD3D9DeviceRead[] = L"    Info: [QK_Log-QK_Log] GetOpenclD3D9Device, From ZOV";

std::atomic<void*> g_d3d9Device{nullptr};
std::atomic<bool> g_d3d9Given{false};
std::atomic<void*> g_d3d10Device{nullptr};
std::atomic<void*> g_d3d11Device{nullptr};
std::mutex g_d3dLock;

void WriteDevice(void** out, const std::atomic<void*>& device) {
  if (out != nullptr) *out = device.load(std::memory_order_relaxed);
}

}  // namespace

void* StoredD3D9Device() { return g_d3d9Device.load(std::memory_order_relaxed); }
bool D3D9DeviceGiven() { return g_d3d9Given.load(std::memory_order_relaxed); }
void* StoredD3D11Device() { return g_d3d11Device.load(std::memory_order_relaxed); }

extern "C" {

QK_API void SetOpenclD3D9Device(void* device) {
  g_d3d9Device.store(device, std::memory_order_relaxed);
  g_d3d9Given.store(true, std::memory_order_relaxed);
}

QK_API void GetOpenclD3D9Device(void** out) {
  if (StoredD3D9Device() == nullptr && !D3D9DeviceGiven()) {
    if (out != nullptr) *out = nullptr;
    return;
  }
  QKLog(AsUtf16(kD3D9DeviceRead));  // nothing while the process log is closed
  WriteDevice(out, g_d3d9Device);
}

QK_API bool UseDefaultD3D9Ex(void) { return StoredD3D9Device() == nullptr; }

QK_API void SetOpenclD3D10Device(void* device) {
  g_d3d10Device.store(device, std::memory_order_relaxed);
}

QK_API void GetOpenclD3D10Device(void** out) { WriteDevice(out, g_d3d10Device); }

QK_API void SetOpenclD3D11Device(void* device) {
  g_d3d11Device.store(device, std::memory_order_relaxed);
}

QK_API void GetOpenclD3D11Device(void** out) { WriteDevice(out, g_d3d11Device); }

QK_API std::mutex* GetD3DLock(void) { return &g_d3dLock; }

}  // extern "C"
