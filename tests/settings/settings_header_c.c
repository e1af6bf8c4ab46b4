/* The settings header as a C compiler sees it: it must compile as C, and the
 * record must have the same layout there as in C++. */
#include <stddef.h>

#include "qk_settings.h"

size_t SettingsHeaderCLayout(size_t* offsets) {
  offsets[0] = offsetof(D3DDeviceInfo, VendorId);
  offsets[1] = offsetof(D3DDeviceInfo, DeviceId);
  offsets[2] = offsetof(D3DDeviceInfo, DedicatedVideoMemory);
  offsets[3] = offsetof(D3DDeviceInfo, DedicatedSystemMemory);
  offsets[4] = offsetof(D3DDeviceInfo, SharedSystemMemory);
  offsets[5] = offsetof(D3DDeviceInfo, Description);
  offsets[6] = offsetof(D3DDeviceInfo, DeviceName);
  return sizeof(D3DDeviceInfo);
}
