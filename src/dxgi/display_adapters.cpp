/*
 * Walks a DXGI factory's adapters by index, copies each one's description and device id, then
 * releases the factory.
 */
#include "dxgi/display_adapters.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dxgi.h>

#include <cwchar>

std::vector<DisplayAdapter> DisplayAdapters(IDXGIFactory* factory) {
  std::vector<DisplayAdapter> adapters;
  if (factory == nullptr) return adapters;
  IDXGIAdapter* adapter = nullptr;
  // EnumAdapters fails past the last adapter, which ends the loop.
  for (UINT index = 0; SUCCEEDED(factory->EnumAdapters(index, &adapter)) && adapter != nullptr;
       ++index) {
    DXGI_ADAPTER_DESC desc = {};
    DisplayAdapter listed;
    // On failure desc stays zeroed, which gives an empty description and device id 0.
    listed.described = SUCCEEDED(adapter->GetDesc(&desc));
    // The description may fill its whole array without a terminator.
    listed.description.assign(desc.Description,
                              wcsnlen(desc.Description, sizeof desc.Description / sizeof(WCHAR)));
    listed.deviceId = desc.DeviceId;
    adapters.push_back(std::move(listed));
    adapter->Release();
    adapter = nullptr;
  }
  factory->Release();
  return adapters;
}
