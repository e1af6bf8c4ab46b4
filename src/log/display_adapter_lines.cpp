/*
 * Builds the banner's adapter lines by passing each entry of DisplayAdapters(factory) through
 * IsListedAdapter and appending one AdapterLine per listed adapter, in that order.
 */
#include "log/display_adapter_lines.h"

#include "dxgi/display_adapters.h"
#include "log/system_info_text.h"

std::wstring DisplayAdapterLines(IDXGIFactory* factory) {
  std::wstring lines;
  for (const DisplayAdapter& adapter : DisplayAdapters(factory)) {
    if (IsListedAdapter(adapter.description, adapter.described))
      lines += AdapterLine(adapter.description, adapter.deviceId);
  }
  return lines;
}
