// Stand-ins for the Direct3D objects the adapter queries talk to: COM objects
// of ours whose adapters are chosen by the test, and which count what the
// caller did (calls, structures handed in not cleared, references not
// released). Each is owned by the test; Release never destroys one.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace qkfake {

// An adapter as DXGI describes it.
struct DxgiAdapterSpec {
  UINT vendorId = 0;
  UINT deviceId = 0;
  std::wstring description;  // more than 128 units fill the whole array, unterminated
  unsigned long long dedicatedVideoMemory = 0;
  unsigned long long dedicatedSystemMemory = 0;
  unsigned long long sharedSystemMemory = 0;
};

// The counters an adapter's GetDesc keeps, and its one knob.
struct DescCounters {
  bool fails = false;   // GetDesc answers E_FAIL and writes nothing
  int calls = 0;
  int uncleared = 0;    // calls whose structure was not all zero bytes
};

// An ID3D11Device whose IDXGIDevice leads to one adapter. Of the device only
// QueryInterface is ever called.
class D3D11Device {
 public:
  explicit D3D11Device(DxgiAdapterSpec adapter);
  ~D3D11Device();
  D3D11Device(const D3D11Device&) = delete;
  D3D11Device& operator=(const D3D11Device&) = delete;

  void* get() const;  // the ID3D11Device*

  bool yieldsDxgiDevice = true;  // false: QueryInterface(IDXGIDevice) fails
  bool yieldsAdapter = true;     // false: GetAdapter answers no adapter
  DescCounters desc;
  int dxgiDeviceQueries = 0;
  long OutstandingReferences() const;  // device, IDXGIDevice and adapter

  struct Objects;

 private:
  DxgiAdapterSpec adapter_;
  std::unique_ptr<Objects> objects_;
};

// What IDirect3D9::GetAdapterIdentifier reports.
struct D3D9AdapterSpec {
  UINT vendorId = 0;
  UINT deviceId = 0;
  std::string description;  // 511 bytes at most
  std::string deviceName;   // 31 bytes at most
};

enum class Direct3DAnswer {
  kObject,          // GetDirect3D yields the IDirect3D9
  kNull,            // it writes null and fails
  kFailsUntouched,  // it fails and leaves the caller's pointer as it was
};

// An IDirect3DDevice9 on the adapter `adapterOrdinal` of its IDirect3D9.
class D3D9Device {
 public:
  D3D9Device(UINT adapterOrdinal, D3D9AdapterSpec adapter);
  ~D3D9Device();
  D3D9Device(const D3D9Device&) = delete;
  D3D9Device& operator=(const D3D9Device&) = delete;

  void* get() const;  // the IDirect3DDevice9*

  bool capsFails = false;        // GetDeviceCaps writes nothing
  bool identifierFails = false;  // GetAdapterIdentifier writes nothing
  Direct3DAnswer direct3D = Direct3DAnswer::kObject;
  int capsCalls = 0;
  int unclearedCaps = 0;
  int identifierCalls = 0;
  int unclearedIdentifiers = 0;
  UINT askedAdapter = ~0u;  // the arguments of the last GetAdapterIdentifier
  DWORD askedFlags = ~0u;
  long OutstandingReferences() const;  // device and IDirect3D9

  struct Objects;

 private:
  UINT adapterOrdinal_;
  D3D9AdapterSpec adapter_;
  std::unique_ptr<Objects> objects_;
};

// An IDXGIFactory1 enumerating the adapters added, in order. While one is
// alive, CreateFactory1 hands it out.
class DxgiFactory {
 public:
  DxgiFactory();
  ~DxgiFactory();
  DxgiFactory(const DxgiFactory&) = delete;
  DxgiFactory& operator=(const DxgiFactory&) = delete;

  void AddAdapter(DxgiAdapterSpec adapter);
  void AddMissingAdapter();  // an index that answers E_FAIL and no adapter

  DescCounters desc;  // shared by the factory's adapters
  int creations = 0;
  int enumerations = 0;
  long OutstandingReferences() const;  // factory and adapters

  // Stands in for CreateDXGIFactory1: the live factory when asked for
  // IDXGIFactory1, else E_NOINTERFACE; DXGI_ERROR_UNSUPPORTED without one.
  static HRESULT WINAPI CreateFactory1(REFIID riid, void** factory);

  struct Objects;

 private:
  std::vector<std::unique_ptr<DxgiAdapterSpec>> specs_;
  std::unique_ptr<Objects> objects_;
};

}  // namespace qkfake
