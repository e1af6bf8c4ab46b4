// The table of display adapter descriptions recorded for Direct3D devices.
//
// 32 slots, used from index 0 upward in the order devices are first seen and
// never removed or reused, so a record's address stays valid as long as the
// table. The key is the device's address alone: it is never dereferenced by
// the table, and a device described through one path (Direct3D 9 or 11) is
// found by the other.
//
// Recording is serialised by the table's mutex; Find takes no lock. The count
// is raised only once a slot is complete (release), and Find reads it with
// acquire, so Find sees complete slots only.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "qk_settings.h"

class DeviceInfoTable {
 public:
  static constexpr int kSlots = 32;

  // Fills `info` (already cleared) for `device`; false when the device could
  // not be described, which leaves the slot free.
  using Describer = bool (*)(void* device, D3DDeviceInfo* info);

  DeviceInfoTable() = default;
  DeviceInfoTable(const DeviceInfoTable&) = delete;
  DeviceInfoTable& operator=(const DeviceInfoTable&) = delete;

  // Under the mutex: unless `device` is already recorded or every slot is
  // used, clears the next free slot, lets `describe` fill it and keeps it when
  // that succeeds. An exception from `describe` releases the mutex and keeps
  // nothing.
  void Record(void* device, Describer describe);

  // The record of the first complete slot for `device`, or null. Lock-free.
  D3DDeviceInfo* Find(const void* device);

  // Sets every slot to zero bytes without the mutex; the count stays, so
  // cleared slots are not used again.
  void Clear();

  int count() const { return count_.load(std::memory_order_acquire); }

 private:
  struct Slot {
    const void* key = nullptr;
    std::atomic<std::uint32_t> recorded{0};
    D3DDeviceInfo info{};
  };

  bool IsRecordedLocked(const void* device) const;

  std::mutex mutex_;
  std::atomic<int> count_{0};
  Slot slots_[kSlots];
};

// The process-wide table, constructed during static initialisation.
DeviceInfoTable& TheDeviceInfoTable();

// Clears the process-wide table (QKLogInit), without taking its mutex.
void ClearDeviceInfoTable();
