// The adapter queries, the stored device's vendor and the banner's display
// card lines against Wine's real DXGI, Direct3D 9 and Direct3D 11, run under a
// display (Xvfb). The expected values are what DXGI and Direct3D 9 report
// here, asked directly; the stand-ins cover what real devices cannot show
// (several adapters, failing queries).
#include <windows.h>
// After windows.h, which they need.
#include <d3d11.h>
#include <d3d9.h>
#include <dxgi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "log/log_file_impl.h"
#include "qk_settings.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

namespace {

// Releases and then nulls the pointer, so a second call on the same variable does nothing.
template <class T>
void Release(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// Descriptions of each adapter the DXGI factory lists, in its order. The list is empty when the
// factory can't be created, and adapters whose GetDesc1 fails are left out.
std::vector<DXGI_ADAPTER_DESC1> DxgiAdapters() {
  std::vector<DXGI_ADAPTER_DESC1> adapters;
  IDXGIFactory1* factory = nullptr;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))))
    return adapters;
  IDXGIAdapter1* adapter = nullptr;
  for (UINT i = 0; factory->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
    // A failed EnumAdapters1 other than DXGI_ERROR_NOT_FOUND leaves no adapter, and that index is
    // skipped.
    if (adapter == nullptr) continue;
    DXGI_ADAPTER_DESC1 desc = {};
    if (SUCCEEDED(adapter->GetDesc1(&desc))) adapters.push_back(desc);
    Release(adapter);
  }
  Release(factory);
  return adapters;
}

// Converts DXGI's wide text so it can be compared with the narrow Description field of
// D3DDeviceInfo.
std::string Ansi(const WCHAR* text) {
  char converted[8192];
  return WideToAnsi(converted, text, sizeof converted);
}

// Prints what was found to the test output, so a mismatch can be read against the adapter actually
// present.
void Print(const char* what, const DXGI_ADAPTER_DESC1& desc) {
  printf("%s: \"%s\" vendor 0x%04X device 0x%04X, memory %llu / %llu / %llu bytes\n", what,
         Ansi(desc.Description).c_str(), desc.VendorId, desc.DeviceId,
         static_cast<unsigned long long>(desc.DedicatedVideoMemory),
         static_cast<unsigned long long>(desc.DedicatedSystemMemory),
         static_cast<unsigned long long>(desc.SharedSystemMemory));
}

// Compares each field DXGI and D3DDeviceInfo share; DeviceName has no DXGI counterpart and is
// checked separately.
void ExpectDescribes(const D3DDeviceInfo& info, const DXGI_ADAPTER_DESC1& desc) {
  EXPECT_EQ(info.VendorId, desc.VendorId);
  EXPECT_EQ(info.DeviceId, desc.DeviceId);
  EXPECT_EQ(std::string(info.Description), Ansi(desc.Description));
  EXPECT_EQ(info.DedicatedVideoMemory, desc.DedicatedVideoMemory);
  EXPECT_EQ(info.DedicatedSystemMemory, desc.DedicatedSystemMemory);
  EXPECT_EQ(info.SharedSystemMemory, desc.SharedSystemMemory);
}

// One Direct3D 11 and one Direct3D 9 device for the whole program: the
// library's table keys records by address and outlives the devices.
class RealDevices : public testing::Test {
 protected:
  // Creation failures leave the pointers null; each test asserts on the device it needs instead of
  // the whole suite failing here.
  static void SetUpTestSuite() {
    D3D_FEATURE_LEVEL level = {};
    HRESULT created = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                        D3D11_SDK_VERSION, &d3d11_, &level, nullptr);
    printf("D3D11CreateDevice: 0x%08lX, feature level 0x%X\n", static_cast<unsigned long>(created),
           static_cast<unsigned>(level));

    d3d9_ = Direct3DCreate9(D3D_SDK_VERSION);
    // Direct3D 9 needs a window for its device; the predefined STATIC class needs no registration.
    window_ = CreateWindowW(L"STATIC", L"QK_Log device window", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                            nullptr, nullptr, nullptr, nullptr);
    if (d3d9_ != nullptr && window_ != nullptr) {
      D3DPRESENT_PARAMETERS present = {};
      present.Windowed = TRUE;
      present.SwapEffect = D3DSWAPEFFECT_DISCARD;
      // In windowed mode D3DFMT_UNKNOWN takes the display's current format.
      present.BackBufferFormat = D3DFMT_UNKNOWN;
      present.hDeviceWindow = window_;
      d3d9_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present, &device9_);
    }
  }
  static void TearDownTestSuite() {
    Release(device9_);
    Release(d3d9_);
    Release(d3d11_);
    if (window_ != nullptr) DestroyWindow(window_);
  }

  // The DXGI description of the adapter behind the Direct3D 11 device, found
  // among the factory's adapters by its locally unique id.
  static bool DeviceAdapter(DXGI_ADAPTER_DESC1* out) {
    IDXGIDevice* dxgi = nullptr;
    IDXGIAdapter* adapter = nullptr;
    DXGI_ADAPTER_DESC desc = {};
    if (SUCCEEDED(d3d11_->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi))) &&
        SUCCEEDED(dxgi->GetAdapter(&adapter)))
      adapter->GetDesc(&desc);
    Release(adapter);
    Release(dxgi);
    // GetDesc on the device's adapter gives only a DXGI_ADAPTER_DESC, so the DESC1 entry of the
    // factory list is found by its LUID to compare the same fields.
    for (const DXGI_ADAPTER_DESC1& candidate : DxgiAdapters())
      if (candidate.AdapterLuid.LowPart == desc.AdapterLuid.LowPart &&
          candidate.AdapterLuid.HighPart == desc.AdapterLuid.HighPart) {
        *out = candidate;
        return true;
      }
    return false;
  }

  static ID3D11Device* d3d11_;
  static IDirect3D9* d3d9_;
  static IDirect3DDevice9* device9_;
  static HWND window_;
};

ID3D11Device* RealDevices::d3d11_ = nullptr;
IDirect3D9* RealDevices::d3d9_ = nullptr;
IDirect3DDevice9* RealDevices::device9_ = nullptr;
HWND RealDevices::window_ = nullptr;

TEST_F(RealDevices, D3D11DeviceIsDescribedAsDxgiReportsItsAdapter) {
  ASSERT_NE(d3d11_, nullptr) << "no Direct3D 11 device under this display";
  DXGI_ADAPTER_DESC1 expected = {};
  ASSERT_TRUE(DeviceAdapter(&expected)) << "the device's adapter is not among DXGI's";
  Print("DXGI adapter of the Direct3D 11 device", expected);

  // Asked a second time below, the same record must come back.
  D3DDeviceInfo* info = GetD3D11DeviceInfo(d3d11_);
  ASSERT_NE(info, nullptr);
  ExpectDescribes(*info, expected);
  EXPECT_STREQ(info->DeviceName, "");
  EXPECT_EQ(GetD3D11DeviceInfo(d3d11_), info);
}

TEST_F(RealDevices, D3D9DeviceKeepsItsIdentityAndTakesDxgisNameAndMemory) {
  ASSERT_NE(device9_, nullptr) << "no Direct3D 9 device under this display";
  D3DADAPTER_IDENTIFIER9 identifier = {};
  ASSERT_EQ(d3d9_->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier), D3D_OK);
  printf("Direct3D 9 identifier: \"%s\" vendor 0x%04lX device 0x%04lX, device name \"%s\"\n",
         identifier.Description, identifier.VendorId, identifier.DeviceId, identifier.DeviceName);

  D3DDeviceInfo* info = GetD3D9DeviceInfo(device9_);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->VendorId, identifier.VendorId);
  EXPECT_EQ(info->DeviceId, identifier.DeviceId);
  EXPECT_STREQ(info->DeviceName, identifier.DeviceName);

  // Refined by the last DXGI adapter with the same IDs, when there is one.
  const DXGI_ADAPTER_DESC1* match = nullptr;
  std::vector<DXGI_ADAPTER_DESC1> adapters = DxgiAdapters();
  // No break, so later matches overwrite earlier ones and the last adapter with both IDs is kept.
  for (const DXGI_ADAPTER_DESC1& desc : adapters)
    if (desc.VendorId == identifier.VendorId && desc.DeviceId == identifier.DeviceId) match = &desc;
  ASSERT_NE(match, nullptr) << "Wine's DXGI and Direct3D 9 name the same adapter";
  ExpectDescribes(*info, *match);
  EXPECT_EQ(GetD3D9DeviceInfo(device9_), info);
}

TEST_F(RealDevices, StoredDeviceGivesItsVendorAndDecodeEstimatesStayTheCodecs) {
  ASSERT_NE(d3d11_, nullptr);
  DXGI_ADAPTER_DESC1 expected = {};
  ASSERT_TRUE(DeviceAdapter(&expected));
  const unsigned int avc1 = 0x31637661, hevc = 0x43564548;
  // Taken before any device is stored, so the comparisons below show that storing one leaves the
  // estimates unchanged.
  const int before[] = {GetDecodeMemSize(avc1, 1920, 1080, 8), GetDecodeMemSize(hevc, 3840, 2160, 10)};

  SetOpenclD3D11Device(d3d11_);
  // With only a Direct3D 11 device stored, the vendor is that of its adapter as DXGI reports it.
  EXPECT_EQ(GetAppSettingVendorID(), expected.VendorId);
  EXPECT_EQ(GetAppSettingDeviceInfo(), GetD3D11DeviceInfo(d3d11_));
  // The estimates depend on the codec, the picture and the processors only:
  // a real adapter of any vendor leaves them as they were.
  EXPECT_EQ(GetDecodeMemSize(avc1, 1920, 1080, 8), before[0]);
  EXPECT_EQ(GetDecodeMemSize(hevc, 3840, 2160, 10), before[1]);
  EXPECT_GT(before[0], 0);

  // A stored Direct3D 9 device takes precedence.
  if (device9_ != nullptr) {
    // The Direct3D 11 device is still stored, so agreement with the Direct3D 9 record shows which
    // one wins.
    SetOpenclD3D9Device(device9_);
    EXPECT_EQ(GetAppSettingDeviceInfo(), GetD3D9DeviceInfo(device9_));
    EXPECT_EQ(GetAppSettingVendorID(), GetD3D9DeviceInfo(device9_)->VendorId);
  }
  // Clears only the Direct3D 11 device; the Direct3D 9 device stored above remains set.
  SetOpenclD3D11Device(nullptr);
}

// The banner lists every DXGI adapter whose name tells a known vendor.
TEST_F(RealDevices, BannerDisplayCardLinesMatchDxgi) {
  std::wstring expected;
  for (const DXGI_ADAPTER_DESC1& desc : DxgiAdapters()) {
    std::wstring name = desc.Description;
    std::wstring upper = name;
    // The upper-cased copy lets the three vendor words match in any case, while the expected text
    // keeps the original name.
    for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
    if (upper.find(L"NVIDIA") != std::wstring::npos || upper.find(L"INTEL") != std::wstring::npos ||
        upper.find(L"AMD") != std::wstring::npos)
      expected += L"DisplayCardInfo: adapter[" + name + L"] ,deviceid[" +
                  std::to_wstring(static_cast<int>(desc.DeviceId)) + L"] \n";
  }
  ASSERT_FALSE(expected.empty()) << "Wine describes its adapter with a vendor's name";

  qktest::TempDir dir;
  { LogFileImpl log((dir / L"Log.txt").c_str(), /*systemInfo=*/1, 0, 0); }
  std::wstring text = qktest::ReadLogText(dir / L"Log.txt");
  std::wsmatch m;
  // Captures the run of DisplayCardInfo lines, each ending in a bare \n, between a CRLF and a rule
  // of 49 dashes. The order and number of lines must equal DXGI's list exactly.
  ASSERT_TRUE(std::regex_search(text, m, std::wregex(L"\r\n((?:DisplayCardInfo: [^\n]*\n)*)-{49}\r\n")))
      << std::string(text.begin(), text.end());
  EXPECT_EQ(m[1].str(), expected);
}

}  // namespace
