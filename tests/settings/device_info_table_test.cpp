/*
 * Checks DeviceInfoTable, which keeps device descriptions in a fixed number of slots keyed by the
 * device's address. Record calls a describer into a zeroed slot for a device it has not kept yet,
 * and Find returns that slot's record. A failed or throwing description keeps no slot. Clear
 * zeroes records in place without giving slots back, so count() counts slots used since the table
 * was made. FakeDevice plays both the device and its describer, counting calls and any slot it was
 * handed that was not zeroed.
 */
#include "settings/device_info_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A device the table's describer understands: it says what to record and
// counts how often it was asked.
struct FakeDevice {
  unsigned vendor = 0;
  bool describable = true;
  bool throws = false;
  bool scribbleOnFailure = false;  // writes into the slot, then fails
  // Atomic because the concurrency test calls the describer from several threads for the same
  // shared devices.
  std::atomic<int> describeCalls{0};
  std::atomic<int> unclearedSlots{0};
};

// Checks byte by byte, so padding and every unused character of the arrays must be zero too.
bool AllZero(const D3DDeviceInfo& info) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  for (size_t i = 0; i < sizeof info; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

bool DescribeFake(void* device, D3DDeviceInfo* info) {
  auto* fake = static_cast<FakeDevice*>(device);
  ++fake->describeCalls;
  // Checked before anything is written, so a count above zero means the table handed over a slot
  // still holding earlier bytes.
  if (!AllZero(*info)) ++fake->unclearedSlots;
  if (fake->throws) throw std::runtime_error("describer failed");
  if (!fake->describable) {
    // Fills the slot with a non-zero pattern, so a clean slot for the next device proves the table
    // zeroes slots again before reuse.
    if (fake->scribbleOnFailure) std::memset(info, 0x5A, sizeof *info);
    return false;
  }
  info->VendorId = fake->vendor;
  // Derived from the vendor so tests can check each field: vendor 0x10DE gives device 0x10DF and
  // the description "adapter 4318", which is 0x10DE in decimal.
  info->DeviceId = fake->vendor + 1;
  info->DedicatedVideoMemory = 1ull << 33;
  std::snprintf(info->Description, sizeof info->Description, "adapter %u", fake->vendor);
  return true;
}

// Record then Find, the pairing a caller of the table makes; returns null when nothing was kept
// for the device.
D3DDeviceInfo* Ask(DeviceInfoTable& table, FakeDevice& device) {
  table.Record(&device, DescribeFake);
  return table.Find(&device);
}

class DeviceInfoTableTest : public testing::Test {
 protected:
  // A fresh table per test, so slots and count() start empty in each one.
  std::unique_ptr<DeviceInfoTable> table_ = std::make_unique<DeviceInfoTable>();
};

TEST_F(DeviceInfoTableTest, DescribesOnceAndAnswersWithTheSameRecord) {
  FakeDevice device;
  device.vendor = 0x10DE;
  D3DDeviceInfo* first = Ask(*table_, device);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->VendorId, 0x10DEu);
  EXPECT_EQ(first->DeviceId, 0x10DFu);
  EXPECT_EQ(first->DedicatedVideoMemory, 1ull << 33);
  EXPECT_STREQ(first->Description, "adapter 4318");
  // A second Ask returns the same address and does not call the describer again.
  EXPECT_EQ(Ask(*table_, device), first);
  EXPECT_EQ(device.describeCalls, 1);
  EXPECT_EQ(table_->count(), 1);
  EXPECT_EQ(device.unclearedSlots, 0);
  EXPECT_EQ(table_->Find(nullptr), nullptr);
}

TEST_F(DeviceInfoTableTest, AnUndescribableDeviceIsAskedAgainAndLeavesACleanSlot) {
  FakeDevice failing;
  failing.describable = false;
  failing.scribbleOnFailure = true;
  EXPECT_EQ(Ask(*table_, failing), nullptr);
  EXPECT_EQ(Ask(*table_, failing), nullptr);
  // Each failed attempt calls the describer again, because a failure records nothing to find.
  EXPECT_EQ(failing.describeCalls, 2);
  EXPECT_EQ(table_->count(), 0);

  // The next device gets the slot the failure wrote into, cleared again.
  FakeDevice next;
  next.vendor = 7;
  D3DDeviceInfo* info = Ask(*table_, next);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(next.unclearedSlots, 0);
  EXPECT_EQ(info->DedicatedSystemMemory, 0u);
  EXPECT_EQ(info->DeviceName[0], '\0');
}

TEST_F(DeviceInfoTableTest, ThirtyThirdDeviceIsNotRecorded) {
  std::vector<FakeDevice> devices(DeviceInfoTable::kSlots + 1);
  std::vector<D3DDeviceInfo*> records;
  for (size_t i = 0; i < devices.size(); ++i) {
    devices[i].vendor = static_cast<unsigned>(100 + i);
    records.push_back(Ask(*table_, devices[i]));
  }
  // The extra device finds no free slot and its describer is never called, so the table checks for
  // room before describing.
  EXPECT_EQ(records.back(), nullptr);
  EXPECT_EQ(devices.back().describeCalls, 0);
  EXPECT_EQ(table_->count(), DeviceInfoTable::kSlots);
  for (int i = 0; i < DeviceInfoTable::kSlots; ++i) {
    ASSERT_NE(records[i], nullptr) << i;
    // Earlier records keep their addresses and are not described a second time.
    EXPECT_EQ(Ask(*table_, devices[i]), records[i]) << i;
    EXPECT_EQ(records[i]->VendorId, 100u + i);
    EXPECT_EQ(devices[i].describeCalls, 1) << i;
  }
}

TEST_F(DeviceInfoTableTest, ClearEmptiesSlotsButKeepsTheCount) {
  FakeDevice device;
  device.vendor = 0x1002;
  D3DDeviceInfo* before = Ask(*table_, device);
  ASSERT_NE(before, nullptr);

  table_->Clear();
  EXPECT_EQ(table_->Find(&device), nullptr);
  EXPECT_EQ(table_->Find(nullptr), nullptr);
  // Clear zeroes the record where it lies, so a pointer handed out before still points at
  // readable, empty memory.
  EXPECT_TRUE(AllZero(*before));  // the old record stays readable, zeroed
  EXPECT_EQ(table_->count(), 1);

  // Asked again, the device is described anew into the next slot.
  D3DDeviceInfo* after = Ask(*table_, device);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_EQ(after->VendorId, 0x1002u);
  EXPECT_EQ(device.describeCalls, 2);
  // The count reaches 2 because slots emptied by Clear are not reused; the new record goes into
  // the next unused slot.
  EXPECT_EQ(table_->count(), 2);
}

TEST_F(DeviceInfoTableTest, AThrowingDescriberKeepsNothingAndReleasesTheLock) {
  FakeDevice throwing;
  throwing.throws = true;
  // The describer's exception reaches the caller of Record unchanged.
  EXPECT_THROW(table_->Record(&throwing, DescribeFake), std::runtime_error);
  EXPECT_EQ(table_->Find(&throwing), nullptr);
  EXPECT_EQ(table_->count(), 0);

  // A held mutex would block this second recording for ever.
  FakeDevice next;
  next.vendor = 3;
  EXPECT_NE(Ask(*table_, next), nullptr);
}

TEST_F(DeviceInfoTableTest, ConcurrentQuestionsDescribeEachDeviceOnce) {
  constexpr int kThreads = 8;
  std::vector<FakeDevice> shared(4), own(kThreads);
  for (size_t i = 0; i < shared.size(); ++i) shared[i].vendor = static_cast<unsigned>(i + 1);
  for (int i = 0; i < kThreads; ++i) own[i].vendor = static_cast<unsigned>(50 + i);

  std::atomic<int> missing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each round asks for the four shared devices and then the thread's own device, so eight
      // threads race on the first description of each shared device.
      for (int round = 0; round < 50; ++round) {
        for (FakeDevice& device : shared) {
          D3DDeviceInfo* info = Ask(*table_, device);
          if (info == nullptr || info->VendorId != device.vendor) ++missing;
        }
        D3DDeviceInfo* mine = Ask(*table_, own[t]);
        if (mine == nullptr || mine->VendorId != own[t].vendor) ++missing;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(missing, 0);
  // Four shared devices plus one per thread; a duplicate description under the race would show as
  // an extra slot or a second describe call.
  EXPECT_EQ(table_->count(), 4 + kThreads);
  for (FakeDevice& device : shared) EXPECT_EQ(device.describeCalls, 1);
  for (FakeDevice& device : own) EXPECT_EQ(device.describeCalls, 1);
}

}  // namespace
