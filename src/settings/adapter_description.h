// Describing the display adapter behind a Direct3D device, and recording the
// description in a device table. The describers fill a cleared record and
// answer whether the device could be described; they hold no lock themselves.
#pragma once

#include "qk_settings.h"
#include "settings/device_info_table.h"

// Through the device's IDXGIDevice and its adapter's description. False when
// the device yields no IDXGIDevice or no adapter.
bool DescribeD3D11Adapter(void* device, D3DDeviceInfo* info);

// Through the device's caps and its IDirect3D9's adapter identifier, then
// refined through DXGI. False when the device yields no IDirect3D9.
bool DescribeD3D9Adapter(void* device, D3DDeviceInfo* info);

// Replaces the name and memory sizes of `info` by those of the last DXGI
// adapter with the same vendor and device IDs; leaves `info` as it is without
// DXGI or without a match.
void RefineFromDxgi(D3DDeviceInfo* info);

inline void RecordD3D11Adapter(DeviceInfoTable& table, void* device) {
  table.Record(device, DescribeD3D11Adapter);
}

inline void RecordD3D9Adapter(DeviceInfoTable& table, void* device) {
  table.Record(device, DescribeD3D9Adapter);
}

// Copies an adapter name of at most `units` UTF-16 units (terminated or not)
// into the record's 512-byte field, converted to the ANSI code page.
void CopyAdapterName(char (&field)[512], const wchar_t* name, int units);
