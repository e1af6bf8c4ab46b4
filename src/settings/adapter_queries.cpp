// The adapter exports: describe a device on its first question, then answer
// from the process-wide table.
#include "qk_settings.h"
#include "settings/adapter_description.h"
#include "settings/device_info_table.h"
#include "settings/device_settings.h"

namespace {

constexpr unsigned int kNoVendor = 0xFFFF;

}  // namespace

extern "C" {

QK_API D3DDeviceInfo* GetD3D11DeviceInfo(void* device) {
  if (device == nullptr) return nullptr;
  DeviceInfoTable& table = TheDeviceInfoTable();
  RecordD3D11Adapter(table, device);
  return table.Find(device);
}

QK_API D3DDeviceInfo* GetD3D9DeviceInfo(void* device) {
  if (device == nullptr) return nullptr;
  DeviceInfoTable& table = TheDeviceInfoTable();
  RecordD3D9Adapter(table, device);
  return table.Find(device);
}

QK_API D3DDeviceInfo* GetAppSettingDeviceInfo(void) {
  // Once the Direct3D 9 device is chosen, its answer is final.
  void* d3d9Device = StoredD3D9Device();
  if (D3D9DeviceGiven() && d3d9Device != nullptr) return GetD3D9DeviceInfo(d3d9Device);
  return GetD3D11DeviceInfo(StoredD3D11Device());  // null without a device
}

QK_API unsigned int GetAppSettingVendorID(void) {
  const D3DDeviceInfo* info = GetAppSettingDeviceInfo();
  return info != nullptr ? info->VendorId : kNoVendor;
}

}  // extern "C"
