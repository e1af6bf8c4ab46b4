// The adapter behind a Direct3D 9 device: its identifier from IDirect3D9,
// refined through DXGI, which alone knows the memory sizes.
#include <windows.h>
#include <d3d9.h>
#include <dxgi.h>

#include <cstring>

#include "dxgi/dxgi_factory.h"
#include "settings/adapter_description.h"
#include "settings/com_ptr.h"

namespace {

// {770AAE78-F26F-4DBA-A829-253C83D1B387}
constexpr IID kIidDxgiFactory1 = {
    0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};

template <size_t N>
void CopyAnsi(char (&field)[512], const char (&source)[N]) {
  static_assert(N <= 512, "the record's fields hold 512 bytes");
  size_t length = strnlen(source, N - 1);  // terminated even if the source is not
  memcpy(field, source, length);
  field[length] = '\0';
}

}  // namespace

void RefineFromDxgi(D3DDeviceInfo* info) {
  DxgiFactoryEntry create = DxgiFactory1Entry();
  if (create == nullptr) return;
  ComPtr<IDXGIFactory1> factory;
  create(kIidDxgiFactory1, factory.out());
  if (!factory) return;

  // A factory that fails every index with another error than "not found"
  // must not keep the caller enumerating for ever.
  constexpr UINT kMaxAdapters = 256;
  for (UINT index = 0; index < kMaxAdapters; ++index) {
    ComPtr<IDXGIAdapter1> adapter;
    if (factory->EnumAdapters1(index, adapter.typed_out()) == DXGI_ERROR_NOT_FOUND) break;
    if (!adapter) continue;
    DXGI_ADAPTER_DESC desc{};
    adapter->GetDesc(&desc);
    // No stop at a match: of several adapters with these IDs the last one wins.
    if (desc.VendorId == info->VendorId && desc.DeviceId == info->DeviceId) {
      CopyAdapterName(info->Description, desc.Description, ARRAYSIZE(desc.Description));
      info->DedicatedVideoMemory = desc.DedicatedVideoMemory;
      info->DedicatedSystemMemory = desc.DedicatedSystemMemory;
      info->SharedSystemMemory = desc.SharedSystemMemory;
    }
  }
}

bool DescribeD3D9Adapter(void* device, D3DDeviceInfo* info) {
  auto* d3dDevice = static_cast<IDirect3DDevice9*>(device);
  // Cleared first: a failing call then leaves zeros, not stack contents.
  D3DCAPS9 caps{};
  d3dDevice->GetDeviceCaps(&caps);
  {
    ComPtr<IDirect3D9> d3d;
    d3dDevice->GetDirect3D(d3d.typed_out());
    if (!d3d) return false;  // no identifier to read

    D3DADAPTER_IDENTIFIER9 identifier{};
    d3d->GetAdapterIdentifier(caps.AdapterOrdinal, 0, &identifier);
    info->VendorId = identifier.VendorId;
    info->DeviceId = identifier.DeviceId;
    CopyAnsi(info->Description, identifier.Description);
    CopyAnsi(info->DeviceName, identifier.DeviceName);
  }  // the IDirect3D9 is released before DXGI is asked

  RefineFromDxgi(info);
  return true;
}
