/*
 * Checks that D3DDeviceInfo has one fixed layout in both languages. The C file reports its field
 * offsets and size through SettingsHeaderCLayout, and both those and the C++ offsetof values are
 * compared against one expected table.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "qk_settings.h"

extern "C" size_t SettingsHeaderCLayout(size_t* offsets);

namespace {

// Other modules read the record directly: these offsets are its interface.
TEST(SettingsHeader, DeviceInfoLayoutIsTheSameInCAndCxx) {
  const size_t cxx[] = {
      offsetof(D3DDeviceInfo, VendorId),           offsetof(D3DDeviceInfo, DeviceId),
      offsetof(D3DDeviceInfo, DedicatedVideoMemory), offsetof(D3DDeviceInfo, DedicatedSystemMemory),
      offsetof(D3DDeviceInfo, SharedSystemMemory), offsetof(D3DDeviceInfo, Description),
      offsetof(D3DDeviceInfo, DeviceName)};
  // Description spans bytes 32 to 544 and DeviceName 544 to the 1056-byte total, 512 bytes each.
  const size_t expected[] = {0, 4, 8, 16, 24, 32, 544};
  size_t c[7] = {};
  size_t cSize = SettingsHeaderCLayout(c);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(cxx[i], expected[i]) << "field " << i;
    EXPECT_EQ(c[i], expected[i]) << "field " << i << " in C";
  }
  EXPECT_EQ(sizeof(D3DDeviceInfo), 1056u);
  EXPECT_EQ(cSize, 1056u);
}

}  // namespace
