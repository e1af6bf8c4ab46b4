// Settings: values stored and read back, the adapter behind a Direct3D 11
// device (the system's own when there is a display, else a stand-in of the
// demo's), and decode memory estimates for this machine.
#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "demo.h"
#include "qk_settings.h"

namespace {

// The library's UTF-16 units and wchar_t have the same size here, so a cast is all PrintWide
// needs.
const wchar_t* W(const unsigned short* text) { return reinterpret_cast<const wchar_t*>(text); }

// A reference count that never frees: the demo owns its objects on the stack.
template <class Interface>
class StackObject : public Interface {
 public:
  // The count only tracks AddRef and Release so the COM rules hold. Release never frees, since
  // each object lives in RunSettingsDemo's frame.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

 protected:
  // Hands out this object for its own IID or IUnknown and counts the reference, as COM requires.
  // Any other IID gets a null pointer and E_NOINTERFACE.
  HRESULT Give(REFIID riid, const IID& own, void** out) {
    if (riid != own && riid != __uuidof(IUnknown)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = this;
    return S_OK;
  }

 private:
  // Starts at 1 for the reference held by the stack variable that owns the object.
  ULONG references_ = 1;
};

// IDXGIObject's methods, none of which the library calls.
template <class Interface>
class DxgiObject : public StackObject<Interface> {
 public:
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
  // A failing COM call still sets its out pointer to null, so a caller never reads a stale value.
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
    *parent = nullptr;
    return E_NOTIMPL;
  }
};

// The adapter a graphics driver would describe through DXGI.
class DemoAdapter : public DxgiObject<IDXGIAdapter> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return Give(riid, __uuidof(IDXGIAdapter), out);
  }
  // Only these fields are written; the rest of *desc keeps whatever the caller put there.
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override {
    wcscpy(desc->Description, L"Demo Graphics Adapter 7700");
    desc->VendorId = 0x1002;
    desc->DeviceId = 0x73BF;
    desc->DedicatedVideoMemory = static_cast<SIZE_T>(8) << 30;
    desc->DedicatedSystemMemory = 0;
    // 16 << 30 bytes is 16 GiB, printed as 16384 MiB.
    desc->SharedSystemMemory = static_cast<SIZE_T>(16) << 30;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput**) override { return DXGI_ERROR_NOT_FOUND; }
  HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override {
    return DXGI_ERROR_UNSUPPORTED;
  }
};

class DemoDxgiDevice : public DxgiObject<IDXGIDevice> {
 public:
  explicit DemoDxgiDevice(DemoAdapter* adapter) : adapter_(adapter) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return Give(riid, __uuidof(IDXGIDevice), out);
  }
  // The adapter is AddRef'd before it is handed out, because the caller owns the reference it
  // receives.
  HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** adapter) override {
    adapter_->AddRef();
    *adapter = adapter_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateSurface(const DXGI_SURFACE_DESC*, UINT, DXGI_USAGE,
                                          const DXGI_SHARED_RESOURCE*, IDXGISurface**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryResourceResidency(IUnknown* const*, DXGI_RESIDENCY*, UINT) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetGPUThreadPriority(INT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGPUThreadPriority(INT*) override { return E_NOTIMPL; }

 private:
  DemoAdapter* adapter_;
};

// Stands in for an ID3D11Device: the library only asks it for its IDXGIDevice.
class DemoD3D11Device : public StackObject<IUnknown> {
 public:
  explicit DemoD3D11Device(DemoDxgiDevice* dxgi) : dxgi_(dxgi) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == __uuidof(IDXGIDevice)) return dxgi_->QueryInterface(riid, out);
    return Give(riid, __uuidof(IUnknown), out);
  }

 private:
  DemoDxgiDevice* dxgi_;
};

void PrintFolder(const char* label, const std::vector<unsigned short>& buffer) {
  printf("  %-26s", label);
  PrintWide(W(buffer.data()));
  printf("\n");
}

// Packs the four characters with a first in the lowest byte: Fourcc('a','v','c','1') is 'a' |
// 'v'<<8 | 'c'<<16 | '1'<<24. d is made unsigned before the shift by 24, so a byte of 0x80 or more
// does not overflow int.
constexpr unsigned int Fourcc(char a, char b, char c, char d) {
  return static_cast<unsigned char>(a) | static_cast<unsigned char>(b) << 8 |
         static_cast<unsigned char>(c) << 16 | static_cast<unsigned>(static_cast<unsigned char>(d)) << 24;
}

}  // namespace

void RunSettingsDemo(const DemoContext& ctx) {
  Section("Settings stored and read back");
  // One 2048-unit buffer serves every Get...Path call below, since those calls take no buffer
  // size.
  std::vector<unsigned short> folder(2048, 0);
  GetAppPath(folder.data());
  PrintFolder("library folder:", folder);
  GetAppResourcePath(folder.data());
  PrintFolder("resource folder (unset):", folder);
  std::wstring resources = ctx.folder + L"\\Resources";
  // The declared length is counted in UTF-16 units, the same count as the wstring's size.
  SetAppResourcePath(U(resources), static_cast<int>(resources.size()));
  GetAppResourcePath(folder.data());
  PrintFolder("resource folder:", folder);
  printf("  a resource folder longer than its declared length is refused: ");
  SetAppResourcePath(U(L"X:\\too long"), 4);
  printf("\n");
  GetAppResourcePath(folder.data());
  PrintFolder("resource folder still:", folder);

  SetFontCachePath(U(ctx.folder + L"\\FontCache"));
  GetFontCachePath(folder.data());
  PrintFolder("font cache folder:", folder);
  SetProtectedPath(U(ctx.folder + L"\\Protected"));
  // A null buffer of size 0 asks only for the length. room gets one extra unit, and the printf
  // then passes exactly length units and length + 1 units.
  int length = GetProtectedPath(nullptr, 0);
  std::vector<unsigned short> room(static_cast<size_t>(length) + 1);
  printf("  protected folder: %d units, into %d units: %d, into %d units: %d\n", length, length,
         GetProtectedPath(room.data(), length), length + 1,
         GetProtectedPath(room.data(), length + 1));
  PrintFolder("protected folder:", room);

  SetGpuEncodeType(1, 0, 2);
  int a = 0, b = 0, c = 0, api = 0;
  GetGpuEncodeType(&a, &b, &c);
  SetZOVCurrentOpenclWhichAPI(11);
  GetZOVCurrentOpenclWhichAPI(&api);
  printf("  GPU encode type: %d %d %d; OpenCL interop API: %d\n", a, b, c, api);
  SetPlaydumpSpeed(0);
  SetPlaydumpSpeed(3);
  int afterThree = GetPlaydumpSpeed();
  SetPlaydumpSpeed(-2);
  printf("  playback dump speed: 1, +3 gives %d, -2 gives %d\n", afterThree, GetPlaydumpSpeed());
  // The lock is held only inside the block below; the lock_guard releases it at the closing brace.
  std::mutex* lock = GetD3DLock();
  {
    std::lock_guard<std::mutex> hold(*lock);
    printf("  D3D lock at %p, the same on every call: %s\n", static_cast<void*>(lock),
           GetD3DLock() == lock ? "yes" : "no");
  }

  Section("The adapter behind a Direct3D 11 device");
  DemoAdapter adapter;
  DemoDxgiDevice dxgiDevice(&adapter);
  DemoD3D11Device standIn(&dxgiDevice);
  ID3D11Device* real = nullptr;
  D3D_FEATURE_LEVEL level = {};
  HRESULT created = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                      D3D11_SDK_VERSION, &real, &level, nullptr);
  void* device = &standIn;
  if (SUCCEEDED(created) && real != nullptr) {
    device = real;
    // A D3D_FEATURE_LEVEL keeps the major version in bits 12–15 and the minor in bits 8–11. For
    // example, 0xb100 prints as 11_1.
    printf("  (a real Direct3D 11 device, feature level %u_%u; no Direct3D 9 device is stored)\n",
           (static_cast<unsigned>(level) >> 12) & 0xF, (static_cast<unsigned>(level) >> 8) & 0xF);
  } else {
    printf("  (D3D11CreateDevice failed with 0x%08lX: Wine needs a display for Direct3D;\n"
           "   a stand-in device of the demo's own instead; no Direct3D 9 device is stored)\n",
           static_cast<unsigned long>(created));
  }
  SetOpenclD3D11Device(device);
  D3DDeviceInfo* info = GetD3D11DeviceInfo(device);
  if (info == nullptr) {
    printf("  no description\n");
  } else {
    printf("  vendor 0x%04X, device 0x%04X, \"%s\"\n", info->VendorId, info->DeviceId,
           info->Description);
    printf("  dedicated video %llu MiB, dedicated system %llu MiB, shared system %llu MiB\n",
           info->DedicatedVideoMemory >> 20, info->DedicatedSystemMemory >> 20,
           info->SharedSystemMemory >> 20);
    printf("  asked again: the same record: %s\n", GetD3D11DeviceInfo(device) == info ? "yes" : "no");
  }
  printf("  vendor of the stored device (GetAppSettingVendorID): 0x%04X\n", GetAppSettingVendorID());
  SetOpenclD3D11Device(nullptr);
  printf("  with no device stored: 0x%04X\n", GetAppSettingVendorID());
  if (real != nullptr) real->Release();

  Section("Decode memory estimates");
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  printf("  %lu logical processors; megabytes per stream (8 bits / 10 bits):\n",
         system.dwNumberOfProcessors);
  const struct {
    const char* name;
    unsigned int code;
  } codecs[] = {{"avc1", Fourcc('a', 'v', 'c', '1')},
                {"HEVC", Fourcc('H', 'E', 'V', 'C')},
                {"AV01", Fourcc('A', 'V', '0', '1')},
                {"VP9 ", Fourcc('V', 'P', '9', ' ')},
                {"hevc", Fourcc('h', 'e', 'v', 'c')}};
  // Each row below calls GetDecodeMemSize twice per size, for 8 and for 10 bits, giving four cells
  // per codec.
  const int sizes[][2] = {{1280, 720}, {1920, 1080}, {3840, 2160}, {7680, 4320}};
  printf("  %-6s", "");
  for (const auto& size : sizes) printf("  %5dx%-5d", size[0], size[1]);
  printf("\n");
  for (const auto& codec : codecs) {
    printf("  %-6s", codec.name);
    for (const auto& size : sizes)
      printf("  %5d/%-5d", GetDecodeMemSize(codec.code, size[0], size[1], 8),
             GetDecodeMemSize(codec.code, size[0], size[1], 10));
    printf("\n");
  }
  printf("  (each estimate is also a line in the process log; \"hevc\" is no accepted code)\n");
  printf("  trim the working set when less than 0 MB is free: %d\n", IsNeedProcessMemorySize(0, 0));
  printf("  trim it now regardless: %d\n", IsNeedProcessMemorySize(1, 0));
}
