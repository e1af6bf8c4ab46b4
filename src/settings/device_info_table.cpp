/*
 * Holds the single process-wide DeviceInfoTable and its methods. Record runs under the mutex, and
 * Find scans without a lock and only up to the published count. Clear zeroes the slots but leaves
 * the count.
 */
#include "settings/device_info_table.h"

#include <cstring>

namespace {

DeviceInfoTable g_deviceInfoTable;

}  // namespace

DeviceInfoTable& TheDeviceInfoTable() { return g_deviceInfoTable; }

void ClearDeviceInfoTable() { g_deviceInfoTable.Clear(); }

bool DeviceInfoTable::IsRecordedLocked(const void* device) const {
  int used = count_.load(std::memory_order_relaxed);
  for (int i = 0; i < used; ++i) {
    if (slots_[i].key == device && slots_[i].recorded.load(std::memory_order_relaxed) != 0)
      return true;
  }
  return false;
}

void DeviceInfoTable::Record(void* device, Describer describe) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (IsRecordedLocked(device)) return;
  int index = count_.load(std::memory_order_relaxed);
  // Once all 32 slots are used, later devices are not recorded, and Find returns null for them.
  if (index >= kSlots) return;

  Slot& slot = slots_[index];
  slot.key = nullptr;
  slot.recorded.store(0, std::memory_order_relaxed);
  slot.info = D3DDeviceInfo{};
  // On failure the count is not raised, so the next Record clears and reuses this same slot.
  if (!describe(device, &slot.info)) return;

  slot.key = device;
  slot.recorded.store(1, std::memory_order_relaxed);
  // Raised last, with release: a lock-free Find reading the count with acquire never sees this
  // slot before its key and info are written.
  count_.store(index + 1, std::memory_order_release);
}

D3DDeviceInfo* DeviceInfoTable::Find(const void* device) {
  int used = count_.load(std::memory_order_acquire);
  for (int i = 0; i < used; ++i) {
    Slot& slot = slots_[i];
    if (slot.key == device && slot.recorded.load(std::memory_order_relaxed) != 0)
      return &slot.info;
  }
  return nullptr;
}

void DeviceInfoTable::Clear() {
  for (Slot& slot : slots_) {
    slot.recorded.store(0, std::memory_order_relaxed);
    slot.key = nullptr;
    std::memset(&slot.info, 0, sizeof slot.info);
  }
}
