// The adapter behind a Direct3D 11 device, asked through DXGI.
#include <windows.h>
#include <dxgi.h>

#include "settings/adapter_description.h"
#include "settings/com_ptr.h"

namespace {

// {54EC77FA-1377-44E6-8C32-88FD5F44C84C}
constexpr IID kIidDxgiDevice = {
    0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};

}  // namespace

bool DescribeD3D11Adapter(void* device, D3DDeviceInfo* info) {
  ComPtr<IDXGIDevice> dxgiDevice;
  static_cast<IUnknown*>(device)->QueryInterface(kIidDxgiDevice, dxgiDevice.out());
  if (!dxgiDevice) return false;

  ComPtr<IDXGIAdapter> adapter;
  dxgiDevice->GetAdapter(adapter.typed_out());
  if (!adapter) return false;

  // Cleared first: a failing GetDesc then leaves zeros, not stack contents.
  DXGI_ADAPTER_DESC desc{};
  adapter->GetDesc(&desc);
  info->VendorId = desc.VendorId;
  info->DeviceId = desc.DeviceId;
  CopyAdapterName(info->Description, desc.Description, ARRAYSIZE(desc.Description));
  info->DedicatedVideoMemory = desc.DedicatedVideoMemory;
  info->DedicatedSystemMemory = desc.DedicatedSystemMemory;
  info->SharedSystemMemory = desc.SharedSystemMemory;
  return true;
}
