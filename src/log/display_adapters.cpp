/*
 * Enumerates a DXGI factory's adapters by rising index until EnumAdapters fails or gives null,
 * appends an AdapterLine for each adapter that IsListedAdapter accepts, and releases each adapter
 * and then the factory.
 */
#include "log/display_adapters.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dxgi.h>

#include <cwchar>

#include "log/system_info_text.h"

std::wstring DisplayAdapterLines(IDXGIFactory* factory) {
  std::wstring lines;
  if (factory == nullptr) return lines;
  IDXGIAdapter* adapter = nullptr;
  for (UINT index = 0; SUCCEEDED(factory->EnumAdapters(index, &adapter)) && adapter != nullptr;
       ++index) {
    DXGI_ADAPTER_DESC desc = {};
    // A failed GetDesc leaves desc zeroed, so the description is empty; `described` carries that
    // failure to IsListedAdapter.
    bool described = SUCCEEDED(adapter->GetDesc(&desc));
    // The description may fill its whole array without a terminator.
    std::wstring description(desc.Description,
                             wcsnlen(desc.Description, sizeof desc.Description / sizeof(WCHAR)));
    if (IsListedAdapter(description, described)) lines += AdapterLine(description, desc.DeviceId);
    adapter->Release();
    adapter = nullptr;
  }
  factory->Release();
  return lines;
}
