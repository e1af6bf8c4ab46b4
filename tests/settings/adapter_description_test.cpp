// Also covers adapter_name.cpp, d3d11_adapter.cpp, d3d9_adapter.cpp, dxgi_factory.cpp.
// The describers against Direct3D stand-ins: what lands in the record, which
// calls are made with cleared structures, and that every reference taken is
// released.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dxgi/dxgi_factory.h"
#include "fake_d3d.h"
#include "settings/adapter_description.h"

namespace {

// One gibibyte, 2^30 bytes, for the memory sizes below.
constexpr unsigned long long kGiB = 1ull << 30;

// Each memory field gets a different size (8, 1.5 and 16 GiB), so a field copied into the wrong
// place shows.
qkfake::DxgiAdapterSpec GeForceLike() {
  qkfake::DxgiAdapterSpec spec;
  spec.vendorId = 0x10DE;
  spec.deviceId = 0x2484;
  spec.description = L"Stand-in Graphics 3070";
  spec.dedicatedVideoMemory = 8 * kGiB;
  spec.dedicatedSystemMemory = 3 * kGiB / 2;
  spec.sharedSystemMemory = 16 * kGiB;
  return spec;
}

// IDs no real adapter has, so a real DXGI never refines them.
qkfake::D3D9AdapterSpec D3D9Identity() {
  qkfake::D3D9AdapterSpec spec;
  spec.vendorId = 0xFACE;
  spec.deviceId = 0x0D09;
  spec.description = "Stand-in Direct3D 9 Adapter";
  spec.deviceName = "\\\\.\\DISPLAY2";
  return spec;
}

// Checks every byte of the record, padding included, so any write at all by a failed describe
// shows.
bool AllZero(const D3DDeviceInfo& info) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  for (size_t i = 0; i < sizeof info; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// ---- Direct3D 11 ----

TEST(D3D11Adapter, RecordHoldsTheDxgiDescription) {
  qkfake::D3D11Device device(GeForceLike());
  D3DDeviceInfo info{};
  ASSERT_TRUE(DescribeD3D11Adapter(device.get(), &info));
  EXPECT_EQ(info.VendorId, 0x10DEu);
  EXPECT_EQ(info.DeviceId, 0x2484u);
  EXPECT_STREQ(info.Description, "Stand-in Graphics 3070");
  EXPECT_EQ(info.DedicatedVideoMemory, 8 * kGiB);
  EXPECT_EQ(info.DedicatedSystemMemory, 3 * kGiB / 2);
  EXPECT_EQ(info.SharedSystemMemory, 16 * kGiB);
  // The Direct3D 11 path leaves DeviceName empty; only the Direct3D 9 identifier supplies one.
  EXPECT_STREQ(info.DeviceName, "");
  // One DXGI device query, one GetDesc call on a cleared structure, and every reference taken is
  // released again.
  EXPECT_EQ(device.dxgiDeviceQueries, 1);
  EXPECT_EQ(device.desc.calls, 1);
  EXPECT_EQ(device.desc.uncleared, 0);
  EXPECT_EQ(device.OutstandingReferences(), 0);
}

TEST(D3D11Adapter, NoDxgiDeviceOrNoAdapterDescribesNothing) {
  // Covers a device that yields no DXGI device and one that yields a DXGI device but no adapter;
  // either way the call reports failure, writes nothing and never reaches GetDesc.
  for (bool dxgiDevice : {false, true}) {
    qkfake::D3D11Device device(GeForceLike());
    device.yieldsDxgiDevice = dxgiDevice;
    device.yieldsAdapter = false;
    D3DDeviceInfo info{};
    EXPECT_FALSE(DescribeD3D11Adapter(device.get(), &info)) << dxgiDevice;
    EXPECT_TRUE(AllZero(info));
    EXPECT_EQ(device.desc.calls, 0);
    EXPECT_EQ(device.OutstandingReferences(), 0);
  }
}

TEST(D3D11Adapter, FailingGetDescLeavesZerosNotStackContents) {
  qkfake::D3D11Device device(GeForceLike());
  device.desc.fails = true;
  D3DDeviceInfo info{};
  // A failing GetDesc still counts as described: the record is zero because the structure was
  // cleared before the call, not filled from whatever was on the stack.
  EXPECT_TRUE(DescribeD3D11Adapter(device.get(), &info));
  EXPECT_EQ(device.desc.uncleared, 0);
  EXPECT_TRUE(AllZero(info));
  EXPECT_EQ(device.OutstandingReferences(), 0);
}

TEST(D3D11Adapter, NameFillingTheWholeArrayIsReadNoFurther) {
  qkfake::DxgiAdapterSpec spec = GeForceLike();
  // The copy stops after the 128 characters instead of reading on past the array.
  spec.description = std::wstring(128, L'N') + L"overflow";  // no terminator in the array
  qkfake::D3D11Device device(spec);
  D3DDeviceInfo info{};
  ASSERT_TRUE(DescribeD3D11Adapter(device.get(), &info));
  EXPECT_EQ(std::string(info.Description), std::string(128, 'N'));
  EXPECT_EQ(info.VendorId, 0x10DEu);  // the fields after the name are intact
}

// ---- Direct3D 9, without DXGI (headless Wine's factory is unsupported) ----

TEST(D3D9Adapter, WithoutDxgiTheIdentifierStands) {
  ReplaceDxgiFactory1Entry(nullptr);  // the system's dxgi.dll
  qkfake::D3D9Device device(2, D3D9Identity());
  D3DDeviceInfo info{};
  ASSERT_TRUE(DescribeD3D9Adapter(device.get(), &info));
  EXPECT_EQ(info.VendorId, 0xFACEu);
  EXPECT_EQ(info.DeviceId, 0x0D09u);
  EXPECT_STREQ(info.Description, "Stand-in Direct3D 9 Adapter");
  EXPECT_STREQ(info.DeviceName, "\\\\.\\DISPLAY2");
  // The Direct3D 9 identifier carries no memory sizes, so all three stay zero unless DXGI refines
  // the record.
  EXPECT_EQ(info.DedicatedVideoMemory, 0u);
  EXPECT_EQ(info.DedicatedSystemMemory, 0u);
  EXPECT_EQ(info.SharedSystemMemory, 0u);
  // The adapter of the device's caps, with no flags.
  EXPECT_EQ(device.askedAdapter, 2u);
  EXPECT_EQ(device.askedFlags, 0u);
  EXPECT_EQ(device.unclearedCaps, 0);
  EXPECT_EQ(device.unclearedIdentifiers, 0);
  EXPECT_EQ(device.OutstandingReferences(), 0);
}

TEST(D3D9Adapter, NoDirect3DObjectDescribesNothing) {
  // Neither a null Direct3D object nor a failing query that leaves its output untouched may lead
  // to an identifier call or a written record.
  for (auto answer : {qkfake::Direct3DAnswer::kNull, qkfake::Direct3DAnswer::kFailsUntouched}) {
    qkfake::D3D9Device device(0, D3D9Identity());
    device.direct3D = answer;
    D3DDeviceInfo info{};
    EXPECT_FALSE(DescribeD3D9Adapter(device.get(), &info));
    EXPECT_TRUE(AllZero(info));
    EXPECT_EQ(device.identifierCalls, 0);
    EXPECT_EQ(device.OutstandingReferences(), 0);
  }
}

TEST(D3D9Adapter, FailingCallsLeaveZerosNotStackContents) {
  {
    // Caps that were not filled name adapter 0.
    qkfake::D3D9Device device(0, D3D9Identity());
    // Failed caps must still have been cleared, so their zero adapter ordinal is the one asked
    // for, and the identifier is still described.
    device.capsFails = true;
    D3DDeviceInfo info{};
    ASSERT_TRUE(DescribeD3D9Adapter(device.get(), &info));
    EXPECT_EQ(device.unclearedCaps, 0);
    EXPECT_EQ(device.askedAdapter, 0u);
    EXPECT_EQ(info.VendorId, 0xFACEu);
  }
  {
    qkfake::D3D9Device device(1, D3D9Identity());
    // A failing identifier call still returns true, but because the identifier was cleared first
    // the record holds only zeros.
    device.identifierFails = true;
    D3DDeviceInfo info{};
    ASSERT_TRUE(DescribeD3D9Adapter(device.get(), &info));  // recorded all the same
    EXPECT_EQ(device.unclearedIdentifiers, 0);
    EXPECT_TRUE(AllZero(info));
    EXPECT_EQ(device.OutstandingReferences(), 0);
  }
}

// ---- Direct3D 9 refined through a stand-in DXGI factory ----

class DxgiRefinement : public testing::Test {
 protected:
  void SetUp() override { ReplaceDxgiFactory1Entry(&qkfake::DxgiFactory::CreateFactory1); }
  void TearDown() override { ReplaceDxgiFactory1Entry(nullptr); }

  // Derives both system memory figures from the video size, so 4 GiB of video gives 1 GiB
  // dedicated and 8 GiB shared, as checked below.
  static qkfake::DxgiAdapterSpec Adapter(unsigned vendor, unsigned device, const wchar_t* name,
                                         unsigned long long video) {
    qkfake::DxgiAdapterSpec spec;
    spec.vendorId = vendor;
    spec.deviceId = device;
    spec.description = name;
    spec.dedicatedVideoMemory = video;
    spec.dedicatedSystemMemory = video / 4;
    spec.sharedSystemMemory = video * 2;
    return spec;
  }
};

TEST_F(DxgiRefinement, LastAdapterWithTheSameIdsWins) {
  qkfake::DxgiFactory factory;
  // In enumeration order: index 0 has the device ID but another vendor, index 1 is missing,
  // indexes 2 and 4 match both IDs, index 3 has another device; the last match, index 4, supplies
  // description and memory.
  factory.AddAdapter(Adapter(0x8086, 0x0D09, L"Same device, other vendor", 1 * kGiB));
  factory.AddMissingAdapter();
  factory.AddAdapter(Adapter(0xFACE, 0x0D09, L"First match", 2 * kGiB));
  factory.AddAdapter(Adapter(0xFACE, 0x0D0A, L"Same vendor, other device", 3 * kGiB));
  factory.AddAdapter(Adapter(0xFACE, 0x0D09, L"Second match", 4 * kGiB));

  qkfake::D3D9Device device(0, D3D9Identity());
  D3DDeviceInfo info{};
  ASSERT_TRUE(DescribeD3D9Adapter(device.get(), &info));
  EXPECT_EQ(info.VendorId, 0xFACEu);
  EXPECT_EQ(info.DeviceId, 0x0D09u);
  EXPECT_STREQ(info.Description, "Second match");
  EXPECT_EQ(info.DedicatedVideoMemory, 4 * kGiB);
  EXPECT_EQ(info.DedicatedSystemMemory, kGiB);
  EXPECT_EQ(info.SharedSystemMemory, 8 * kGiB);
  // Refinement keeps the device name the Direct3D 9 identifier gave.
  EXPECT_STREQ(info.DeviceName, "\\\\.\\DISPLAY2");

  EXPECT_EQ(factory.creations, 1);
  EXPECT_EQ(factory.enumerations, 6);  // five indexes, then "not found"
  EXPECT_EQ(factory.desc.calls, 4);    // the missing adapter is passed over
  EXPECT_EQ(factory.desc.uncleared, 0);
  EXPECT_EQ(factory.OutstandingReferences(), 0);
  EXPECT_EQ(device.OutstandingReferences(), 0);
}

TEST_F(DxgiRefinement, WithoutAMatchOrAFactoryTheIdentifierStands) {
  for (bool withFactory : {true, false}) {
    auto factory = withFactory ? std::make_unique<qkfake::DxgiFactory>() : nullptr;
    if (factory) factory->AddAdapter(Adapter(0xFACE, 0x0D0A, L"Other device", kGiB));
    qkfake::D3D9Device device(0, D3D9Identity());
    D3DDeviceInfo info{};
    ASSERT_TRUE(DescribeD3D9Adapter(device.get(), &info));
    EXPECT_STREQ(info.Description, "Stand-in Direct3D 9 Adapter") << withFactory;
    EXPECT_EQ(info.DedicatedVideoMemory, 0u);
    EXPECT_EQ(info.SharedSystemMemory, 0u);
    if (factory) {
      EXPECT_EQ(factory->enumerations, 2);
      EXPECT_EQ(factory->OutstandingReferences(), 0);
    }
  }
}

}  // namespace
