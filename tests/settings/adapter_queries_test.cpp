// The adapter exports: the process-wide table, the choice of the stored
// device, and the table's life across QKLogInit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fake_d3d.h"
#include "qk_log.h"
#include "qk_settings.h"
#include "settings_test_support.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

qkfake::DxgiAdapterSpec DxgiAdapter(unsigned vendor, unsigned device) {
  qkfake::DxgiAdapterSpec spec;
  spec.vendorId = vendor;
  spec.deviceId = device;
  spec.description = L"Stand-in adapter " + std::to_wstring(device);
  spec.dedicatedVideoMemory = 1ull << 32;
  return spec;
}

// The same naming for the Direct3D 9 identifier, with one fixed device name for every adapter.
qkfake::D3D9AdapterSpec D3D9Adapter(unsigned vendor, unsigned device) {
  qkfake::D3D9AdapterSpec spec;
  spec.vendorId = vendor;
  spec.deviceId = device;
  spec.description = "Stand-in D3D9 adapter " + std::to_string(device);
  spec.deviceName = "\\\\.\\DISPLAY1";
  return spec;
}

// These share the test program's own table: each uses devices of its own and
// few of them, so the 32 slots suffice however the tests are run. The table
// keys records by address and outlives the devices, so these devices live as
// long as the process: a later device never reuses an earlier one's address.
template <class Device, class... Args>
Device& Lasting(Args&&... args) {
  return *new Device(std::forward<Args>(args)...);
}

TEST(AdapterQueries, NullDevicesYieldNull) {
  EXPECT_EQ(GetD3D11DeviceInfo(nullptr), nullptr);
  EXPECT_EQ(GetD3D9DeviceInfo(nullptr), nullptr);
}

TEST(AdapterQueries, SecondQuestionIsAnsweredFromTheTable) {
  auto& device = Lasting<qkfake::D3D11Device>(DxgiAdapter(0x1002, 0x73BF));
  D3DDeviceInfo* first = GetD3D11DeviceInfo(device.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->VendorId, 0x1002u);
  EXPECT_STREQ(first->Description, "Stand-in adapter 29631");
  // The second lookup returns the same record pointer, and the device counters show the describer
  // ran only once.
  EXPECT_EQ(GetD3D11DeviceInfo(device.get()), first);
  EXPECT_EQ(device.dxgiDeviceQueries, 1);
  EXPECT_EQ(device.desc.calls, 1);
}

TEST(AdapterQueries, ADeviceRecordedThroughOnePathIsFoundByTheOther) {
  auto& d3d9 = Lasting<qkfake::D3D9Device>(0u, D3D9Adapter(0x8086, 0x9A49));
  // The table is searched by the device's address before any describing, so each lookup finds the
  // record the other made without calling into the device.
  D3DDeviceInfo* through9 = GetD3D9DeviceInfo(d3d9.get());
  ASSERT_NE(through9, nullptr);
  // The stand-in's Direct3D 11 methods are absent: asking them would crash.
  EXPECT_EQ(GetD3D11DeviceInfo(d3d9.get()), through9);
  EXPECT_EQ(d3d9.identifierCalls, 1);

  auto& d3d11 = Lasting<qkfake::D3D11Device>(DxgiAdapter(0x10DE, 0x2204));
  D3DDeviceInfo* through11 = GetD3D11DeviceInfo(d3d11.get());
  ASSERT_NE(through11, nullptr);
  // Likewise in reverse; the two devices hold separate records.
  EXPECT_EQ(GetD3D9DeviceInfo(d3d11.get()), through11);
  EXPECT_NE(through9, through11);
  EXPECT_EQ(through11->DeviceId, 0x2204u);
}

TEST(AdapterQueries, AnUndescribableDeviceIsAskedAgainEachTime) {
  auto& device = Lasting<qkfake::D3D11Device>(DxgiAdapter(0x1002, 0x1111));
  device.yieldsAdapter = false;
  // Failures are not stored: each of the three lookups queries the device again, and no reference
  // stays outstanding.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetD3D11DeviceInfo(device.get()), nullptr);
  EXPECT_EQ(device.dxgiDeviceQueries, 3);
  EXPECT_EQ(device.OutstandingReferences(), 0);

  auto& noDirect3D = Lasting<qkfake::D3D9Device>(0u, D3D9Adapter(0x1002, 0x2222));
  noDirect3D.direct3D = qkfake::Direct3DAnswer::kNull;
  EXPECT_EQ(GetD3D9DeviceInfo(noDirect3D.get()), nullptr);
  EXPECT_EQ(GetD3D9DeviceInfo(noDirect3D.get()), nullptr);
  // The same for Direct3D 9: both lookups reach the caps call.
  EXPECT_EQ(noDirect3D.capsCalls, 2);
}

// ---- Scenarios: a fresh table in a fresh copy of the DLL ----

QK_SCENARIO(thirty_three_devices) {
  // Exports are fetched from the scenario's own copy of the DLL, so this table starts empty and
  // the test program's table is untouched.
  auto info11 = ctx.Proc<decltype(&GetD3D11DeviceInfo)>("GetD3D11DeviceInfo");
  std::vector<std::unique_ptr<qkfake::D3D11Device>> devices;
  std::vector<D3DDeviceInfo*> records;
  // One device more than the 32 slots; each record is looked up right after its device is created.
  for (unsigned i = 0; i < 33; ++i) {
    devices.push_back(std::make_unique<qkfake::D3D11Device>(DxgiAdapter(0x1000, 0x100 + i)));
    records.push_back(info11(devices.back()->get()));
  }
  std::string nullAt, wrong;
  // Records that exist must answer a second lookup with the same pointer and carry their own
  // device ID, 0x100 plus the index.
  for (unsigned i = 0; i < 33; ++i) {
    if (records[i] == nullptr) {
      nullAt += std::to_string(i) + " ";
    } else if (info11(devices[i]->get()) != records[i] || records[i]->DeviceId != 0x100 + i) {
      wrong += std::to_string(i) + " ";
    }
  }
  qktest::Report("null_at", nullAt);
  qktest::Report("wrong", wrong);
  // Zero is expected: once the table is full the 33rd device is refused before its DXGI device is
  // queried.
  qktest::Report("asked_33rd", devices[32]->dxgiDeviceQueries);
  // The 33rd is not answered through the other path either.
  qktest::Report("33rd_as_d3d9",
                 ctx.Proc<decltype(&GetD3D9DeviceInfo)>("GetD3D9DeviceInfo")(devices[32]->get()) ==
                     nullptr);
  return 0;
}

TEST(AdapterQueriesScenario, The33rdDeviceYieldsNullAndTheFirst32StillAnswer) {
  qktest::TempDir dir;
  // Expects a null only at index 32, no wrong records, and no answer for the 33rd device through
  // either lookup.
  auto result = qktest::RunScenario("thirty_three_devices", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto figures = qktest::ParseReport(result.output);
  EXPECT_EQ(figures["null_at"], "32 ");
  EXPECT_EQ(figures["wrong"], "");
  EXPECT_EQ(figures["asked_33rd"], "0");
  EXPECT_EQ(figures["33rd_as_d3d9"], "1");
}

QK_SCENARIO(app_setting_choice) {
  auto info = ctx.Proc<decltype(&GetAppSettingDeviceInfo)>("GetAppSettingDeviceInfo");
  auto vendor = ctx.Proc<decltype(&GetAppSettingVendorID)>("GetAppSettingVendorID");
  auto set9 = ctx.Proc<decltype(&SetOpenclD3D9Device)>("SetOpenclD3D9Device");
  auto set10 = ctx.Proc<decltype(&SetOpenclD3D10Device)>("SetOpenclD3D10Device");
  auto set11 = ctx.Proc<decltype(&SetOpenclD3D11Device)>("SetOpenclD3D11Device");
  auto info9 = ctx.Proc<decltype(&GetD3D9DeviceInfo)>("GetD3D9DeviceInfo");
  auto info11 = ctx.Proc<decltype(&GetD3D11DeviceInfo)>("GetD3D11DeviceInfo");
  using qktest::Report;

  qkfake::D3D11Device d3d10(DxgiAdapter(0x5555, 1));
  // With only a Direct3D 10 device stored, the vendor query gives 65535, the figure the test
  // expects when no stored device answers, and that device is never asked.
  set10(d3d10.get());  // plays no part
  Report("d3d10_only", vendor());

  qkfake::D3D11Device d3d11(DxgiAdapter(0x1002, 2));
  set11(d3d11.get());
  Report("d3d11_vendor", vendor());
  // Boolean reports read back as "1"; the record must be the very one the Direct3D 11 lookup
  // returns.
  Report("d3d11_record", info() == info11(d3d11.get()) && info() != nullptr);

  set9(nullptr);  // given, but null: the Direct3D 11 device still answers
  Report("given_null_vendor", vendor());

  qkfake::D3D9Device d3d9(1, D3D9Adapter(0x8086, 3));
  // A non-null Direct3D 9 device takes precedence over the stored Direct3D 11 one, and its record
  // brings the device name.
  set9(d3d9.get());
  Report("d3d9_vendor", vendor());
  Report("d3d9_record", info() == info9(d3d9.get()) && info() != nullptr);
  Report("d3d9_device_name", std::string(info()->DeviceName));

  // Once the Direct3D 9 device is chosen, its null answer is final.
  qkfake::D3D9Device broken(0, D3D9Adapter(0x8086, 4));
  broken.direct3D = qkfake::Direct3DAnswer::kNull;
  // Replacing it with a device that cannot be described gives a null record and 65535, with no
  // falling back to the Direct3D 11 device.
  set9(broken.get());
  Report("broken_d3d9_info_null", info() == nullptr);
  Report("broken_d3d9_vendor", vendor());
  // Zero: the Direct3D 10 device was never queried at any step.
  Report("d3d10_asked", d3d10.dxgiDeviceQueries);
  return 0;
}

TEST(AdapterQueriesScenario, TheStoredD3D9DeviceIsChosenOverTheD3D11One) {
  qktest::TempDir dir;
  auto result = qktest::RunScenario("app_setting_choice", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto figures = qktest::ParseReport(result.output);
  const std::map<std::string, std::string> expected = {
      {"d3d10_only", "65535"},
      {"d3d11_vendor", std::to_string(0x1002)},
      {"d3d11_record", "1"},
      {"given_null_vendor", std::to_string(0x1002)},
      {"d3d9_vendor", std::to_string(0x8086)},
      {"d3d9_record", "1"},
      {"d3d9_device_name", "\\\\.\\DISPLAY1"},
      {"broken_d3d9_info_null", "1"},
      {"broken_d3d9_vendor", "65535"},
      {"d3d10_asked", "0"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(figures[name], value) << name;
}

QK_SCENARIO(init_clears_table) {
  auto info9 = ctx.Proc<decltype(&GetD3D9DeviceInfo)>("GetD3D9DeviceInfo");
  auto init = ctx.Proc<decltype(&QKLogInit)>("QKLogInit");
  using qktest::Report;
  qkfake::D3D9Device device(0, D3D9Adapter(0x10DE, 0x2504));

  D3DDeviceInfo* before = info9(device.get());
  Report("before_vendor", before != nullptr ? before->VendorId : 0);
  init(nullptr, 0, 0, 1);
  // The old pointer is still readable after QKLogInit, and its record now reads as zeros: vendor 0
  // and an empty description.
  Report("old_record_vendor", before->VendorId);
  Report("old_record_description", std::string(before->Description));

  // Looking up again describes the device anew into a different record.
  D3DDeviceInfo* after = info9(device.get());
  Report("described_again", after != nullptr && after != before && after->VendorId == 0x10DE);
  init(nullptr, 0, 0, 1);  // every start clears, also once started
  D3DDeviceInfo* third = info9(device.get());
  Report("described_third", third != nullptr && third != after && third->VendorId == 0x10DE);
  // Three identifier calls, one for each describing, since a cleared table keeps no record to
  // answer from.
  Report("identifier_calls", device.identifierCalls);
  ctx.Proc<decltype(&QKLogUninit)>("QKLogUninit")();
  return 0;
}

TEST(AdapterQueriesScenario, EachQKLogInitClearsTheTable) {
  qktest::TempDir dir;
  auto result = qktest::RunScenario("init_clears_table", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto figures = qktest::ParseReport(result.output);
  EXPECT_EQ(figures["before_vendor"], std::to_string(0x10DE));
  EXPECT_EQ(figures["old_record_vendor"], "0");
  EXPECT_EQ(figures["old_record_description"], "");
  EXPECT_EQ(figures["described_again"], "1");
  EXPECT_EQ(figures["described_third"], "1");
  EXPECT_EQ(figures["identifier_calls"], "3");
}

}  // namespace
