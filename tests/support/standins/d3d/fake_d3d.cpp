// The interfaces are filled in as C vtables: only the methods the library
// calls (and IUnknown's) are ours; a call to any other slot would crash the
// test, which is what it should do.
#define CINTERFACE
#include "fake_d3d.h"

#include <d3d9.h>
#include <d3d11.h>
#include <dxgi.h>

#include <cstring>

namespace qkfake {

namespace {

// Every fake object starts with its interface, so the interface pointer the
// caller holds is the object's address.
template <class Iface>
struct Face {
  // Under CINTERFACE this member holds lpVtbl, the pointer the caller dereferences.
  Iface iface;
  long references;  // handed out and not yet released
};

// This cast is valid only because every object struct below has its Face as its first member.
template <class Object, class Iface>
Object* Self(Iface* iface) {
  return reinterpret_cast<Object*>(iface);
}

// The returned count is always one above the handed-out count. For example, after one HandOut the
// field is 1 and AddRef returns 3. A balanced caller therefore never sees 0.
template <class Object, class Iface>
ULONG STDMETHODCALLTYPE AddRefOf(Iface* iface) {
  return static_cast<ULONG>(++Self<Object>(iface)->face.references + 1);
}

// Release frees nothing: the owning C++ object holds the memory, and OutstandingReferences checks
// the balance.
template <class Object, class Iface>
ULONG STDMETHODCALLTYPE ReleaseOf(Iface* iface) {
  return static_cast<ULONG>(--Self<Object>(iface)->face.references + 1);
}

// A vtable with IUnknown's three methods filled in; every other slot is null.
template <class Vtbl, class Object, class Iface>
Vtbl UnknownVtbl(HRESULT(STDMETHODCALLTYPE* queryInterface)(Iface*, REFIID, void**)) {
  // Zero-initialised, so every slot not assigned here stays null.
  Vtbl vtbl{};
  vtbl.QueryInterface = queryInterface;
  vtbl.AddRef = AddRefOf<Object, Iface>;
  vtbl.Release = ReleaseOf<Object, Iface>;
  return vtbl;
}

// Each interface handed out is counted, and these counts feed OutstandingReferences.
template <class Object>
HRESULT HandOut(Object* object, void** out) {
  ++object->face.references;
  *out = &object->face.iface;
  return S_OK;
}

HRESULT NoInterface(void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

bool AnyOf(REFIID riid, std::initializer_list<const IID*> iids) {
  for (const IID* iid : iids)
    if (IsEqualGUID(riid, *iid)) return true;
  return false;
}

// Used to count calls whose output struct was not zeroed by the caller beforehand.
template <class T>
bool AllZero(const T& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  for (size_t i = 0; i < sizeof value; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// ---- DXGI adapter ----

struct AdapterObject {
  Face<IDXGIAdapter1> face;
  const DxgiAdapterSpec* spec;
  DescCounters* counters;
};

HRESULT STDMETHODCALLTYPE AdapterQueryInterface(IDXGIAdapter1* iface, REFIID riid, void** out) {
  if (AnyOf(riid, {&IID_IUnknown, &IID_IDXGIObject, &IID_IDXGIAdapter, &IID_IDXGIAdapter1}))
    return HandOut(Self<AdapterObject>(iface), out);
  return NoInterface(out);
}

// Every call is counted, including failing ones. On failure the struct is left exactly as passed.
// A description of 5 units is copied with a terminator at [5]. One of 128 units or more fills the
// whole array with no terminator.
HRESULT STDMETHODCALLTYPE AdapterGetDesc(IDXGIAdapter1* iface, DXGI_ADAPTER_DESC* desc) {
  AdapterObject* self = Self<AdapterObject>(iface);
  DescCounters& counters = *self->counters;
  ++counters.calls;
  if (!AllZero(*desc)) ++counters.uncleared;
  if (counters.fails) return E_FAIL;
  const DxgiAdapterSpec& spec = *self->spec;
  size_t units = spec.description.size();
  if (units > ARRAYSIZE(desc->Description)) units = ARRAYSIZE(desc->Description);
  memcpy(desc->Description, spec.description.data(), units * sizeof(wchar_t));
  if (units < ARRAYSIZE(desc->Description)) desc->Description[units] = L'\0';
  desc->VendorId = spec.vendorId;
  desc->DeviceId = spec.deviceId;
  desc->SubSysId = 0x5A5A;
  desc->Revision = 1;
  desc->DedicatedVideoMemory = static_cast<SIZE_T>(spec.dedicatedVideoMemory);
  desc->DedicatedSystemMemory = static_cast<SIZE_T>(spec.dedicatedSystemMemory);
  desc->SharedSystemMemory = static_cast<SIZE_T>(spec.sharedSystemMemory);
  return S_OK;
}

// Built once by the lambda and shared by every adapter object.
IDXGIAdapter1Vtbl* AdapterVtbl() {
  static IDXGIAdapter1Vtbl vtbl = [] {
    auto v = UnknownVtbl<IDXGIAdapter1Vtbl, AdapterObject>(AdapterQueryInterface);
    v.GetDesc = AdapterGetDesc;
    return v;
  }();
  return &vtbl;
}

// The counters are shared: a D3D11Device passes its own desc, and a DxgiFactory passes one desc
// for all its adapters.
void InitAdapter(AdapterObject& adapter, const DxgiAdapterSpec* spec, DescCounters* counters) {
  adapter.face.iface.lpVtbl = AdapterVtbl();
  adapter.face.references = 0;
  adapter.spec = spec;
  adapter.counters = counters;
}

// ---- Direct3D 11 device and its IDXGIDevice ----

struct DxgiDeviceObject {
  Face<IDXGIDevice> face;
  D3D11Device* owner;
  AdapterObject* adapter;
};

struct D3D11DeviceObject {
  Face<ID3D11Device> face;
  D3D11Device* owner;
  DxgiDeviceObject* dxgiDevice;
};

// Only IDXGIDevice queries are counted. When they are allowed, each one yields the same
// DxgiDeviceObject.
HRESULT STDMETHODCALLTYPE D3D11QueryInterface(ID3D11Device* iface, REFIID riid, void** out) {
  D3D11DeviceObject* self = Self<D3D11DeviceObject>(iface);
  if (IsEqualGUID(riid, IID_IDXGIDevice)) {
    ++self->owner->dxgiDeviceQueries;
    if (!self->owner->yieldsDxgiDevice) return NoInterface(out);
    return HandOut(self->dxgiDevice, out);
  }
  if (AnyOf(riid, {&IID_IUnknown, &IID_ID3D11Device})) return HandOut(self, out);
  return NoInterface(out);
}

// Only the IUnknown slots are filled in for the device itself.
ID3D11DeviceVtbl* D3D11Vtbl() {
  static ID3D11DeviceVtbl vtbl =
      UnknownVtbl<ID3D11DeviceVtbl, D3D11DeviceObject>(D3D11QueryInterface);
  return &vtbl;
}

HRESULT STDMETHODCALLTYPE DxgiDeviceQueryInterface(IDXGIDevice* iface, REFIID riid, void** out) {
  if (AnyOf(riid, {&IID_IUnknown, &IID_IDXGIObject, &IID_IDXGIDevice}))
    return HandOut(Self<DxgiDeviceObject>(iface), out);
  return NoInterface(out);
}

// A refused call sets the out pointer to null and fails.
HRESULT STDMETHODCALLTYPE DxgiDeviceGetAdapter(IDXGIDevice* iface, IDXGIAdapter** adapter) {
  DxgiDeviceObject* self = Self<DxgiDeviceObject>(iface);
  if (!self->owner->yieldsAdapter) {
    *adapter = nullptr;
    return E_FAIL;
  }
  return HandOut(self->adapter, reinterpret_cast<void**>(adapter));
}

IDXGIDeviceVtbl* DxgiDeviceVtbl() {
  static IDXGIDeviceVtbl vtbl = [] {
    auto v = UnknownVtbl<IDXGIDeviceVtbl, DxgiDeviceObject>(DxgiDeviceQueryInterface);
    v.GetAdapter = DxgiDeviceGetAdapter;
    return v;
  }();
  return &vtbl;
}

// ---- Direct3D 9 device and its IDirect3D9 ----

struct Direct3D9Object {
  Face<IDirect3D9> face;
  D3D9Device* owner;
  UINT adapterOrdinal;
  const D3D9AdapterSpec* spec;
};

struct D3D9DeviceObject {
  Face<IDirect3DDevice9> face;
  D3D9Device* owner;
  Direct3D9Object* direct3D;
};

HRESULT STDMETHODCALLTYPE D3D9QueryInterface(IDirect3DDevice9* iface, REFIID riid, void** out) {
  if (IsEqualGUID(riid, IID_IUnknown)) return HandOut(Self<D3D9DeviceObject>(iface), out);
  return NoInterface(out);
}

// The call is counted and uncleared input is noted before any failure. Only three fields are
// written, and every other field keeps what the caller passed.
HRESULT STDMETHODCALLTYPE D3D9GetDeviceCaps(IDirect3DDevice9* iface, D3DCAPS9* caps) {
  D3D9DeviceObject* self = Self<D3D9DeviceObject>(iface);
  D3D9Device& owner = *self->owner;
  ++owner.capsCalls;
  if (!AllZero(*caps)) ++owner.unclearedCaps;
  if (owner.capsFails) return D3DERR_INVALIDCALL;
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->AdapterOrdinal = self->direct3D->adapterOrdinal;
  caps->MaxTextureWidth = 8192;
  return D3D_OK;
}

// kFailsUntouched fails without writing *direct3D, so whatever the caller put there remains.
HRESULT STDMETHODCALLTYPE D3D9GetDirect3D(IDirect3DDevice9* iface, IDirect3D9** direct3D) {
  D3D9DeviceObject* self = Self<D3D9DeviceObject>(iface);
  switch (self->owner->direct3D) {
    case Direct3DAnswer::kObject:
      return HandOut(self->direct3D, reinterpret_cast<void**>(direct3D));
    case Direct3DAnswer::kNull:
      *direct3D = nullptr;
      return D3DERR_INVALIDCALL;
    case Direct3DAnswer::kFailsUntouched:
      break;
  }
  return D3DERR_INVALIDCALL;
}

IDirect3DDevice9Vtbl* D3D9Vtbl() {
  static IDirect3DDevice9Vtbl vtbl = [] {
    auto v = UnknownVtbl<IDirect3DDevice9Vtbl, D3D9DeviceObject>(D3D9QueryInterface);
    v.GetDeviceCaps = D3D9GetDeviceCaps;
    v.GetDirect3D = D3D9GetDirect3D;
    return v;
  }();
  return &vtbl;
}

HRESULT STDMETHODCALLTYPE Direct3DQueryInterface(IDirect3D9* iface, REFIID riid, void** out) {
  if (IsEqualGUID(riid, IID_IUnknown)) return HandOut(Self<Direct3D9Object>(iface), out);
  return NoInterface(out);
}

// The text is cut to size - 1 bytes and always terminated. For example, "fakedisplay.dll" (15
// bytes) yields 15 bytes plus a null. size must be at least 1.
void CopyText(char* field, size_t size, const std::string& text) {
  size_t length = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(field, text.data(), length);
  field[length] = '\0';
}

// The adapter and flags asked for are recorded even when the call then fails. It fails for
// identifierFails or for any ordinal other than the device's own.
HRESULT STDMETHODCALLTYPE Direct3DGetAdapterIdentifier(IDirect3D9* iface, UINT adapter,
                                                       DWORD flags,
                                                       D3DADAPTER_IDENTIFIER9* identifier) {
  Direct3D9Object* self = Self<Direct3D9Object>(iface);
  D3D9Device& owner = *self->owner;
  ++owner.identifierCalls;
  owner.askedAdapter = adapter;
  owner.askedFlags = flags;
  if (!AllZero(*identifier)) ++owner.unclearedIdentifiers;
  if (owner.identifierFails || adapter != self->adapterOrdinal) return D3DERR_INVALIDCALL;
  const D3D9AdapterSpec& spec = *self->spec;
  CopyText(identifier->Driver, sizeof identifier->Driver, "fakedisplay.dll");
  CopyText(identifier->Description, sizeof identifier->Description, spec.description);
  CopyText(identifier->DeviceName, sizeof identifier->DeviceName, spec.deviceName);
  identifier->VendorId = spec.vendorId;
  identifier->DeviceId = spec.deviceId;
  identifier->SubSysId = 0x5A5A;
  identifier->WHQLLevel = 1;
  return D3D_OK;
}

IDirect3D9Vtbl* Direct3DVtbl() {
  static IDirect3D9Vtbl vtbl = [] {
    auto v = UnknownVtbl<IDirect3D9Vtbl, Direct3D9Object>(Direct3DQueryInterface);
    v.GetAdapterIdentifier = Direct3DGetAdapterIdentifier;
    return v;
  }();
  return &vtbl;
}

// ---- DXGI factory ----

struct FactoryObject {
  Face<IDXGIFactory1> face;
  DxgiFactory* owner;
  DxgiFactory::Objects* objects;
};

// The factory CreateFactory1 answers from. The most recently constructed factory wins, and a
// destructor clears it only if it is still that factory.
DxgiFactory* g_liveFactory = nullptr;

}  // namespace

// One heap block holds the three objects, so the addresses they keep of each other stay fixed for
// the device's lifetime.
struct D3D11Device::Objects {
  D3D11DeviceObject device;
  DxgiDeviceObject dxgiDevice;
  AdapterObject adapter;
};

D3D11Device::D3D11Device(DxgiAdapterSpec adapter)
    : adapter_(std::move(adapter)), objects_(new Objects{}) {
  Objects& o = *objects_;
  // The device is given the IDXGIDevice's address before that object is assigned; only the address
  // is taken here.
  o.device = {{{D3D11Vtbl()}, 0}, this, &o.dxgiDevice};
  o.dxgiDevice = {{{DxgiDeviceVtbl()}, 0}, this, &o.adapter};
  InitAdapter(o.adapter, &adapter_, &desc);
}

D3D11Device::~D3D11Device() = default;

// get counts no reference; only interfaces handed out by a call are counted.
void* D3D11Device::get() const { return &objects_->device.face.iface; }

// Zero when every reference handed out through the device, its IDXGIDevice and its adapter has
// been released.
long D3D11Device::OutstandingReferences() const {
  return objects_->device.face.references + objects_->dxgiDevice.face.references +
         objects_->adapter.face.references;
}

struct D3D9Device::Objects {
  D3D9DeviceObject device;
  Direct3D9Object direct3D;
};

D3D9Device::D3D9Device(UINT adapterOrdinal, D3D9AdapterSpec adapter)
    : adapterOrdinal_(adapterOrdinal), adapter_(std::move(adapter)), objects_(new Objects{}) {
  Objects& o = *objects_;
  o.device = {{{D3D9Vtbl()}, 0}, this, &o.direct3D};
  // The Direct3D object gets the device's own ordinal, so GetAdapterIdentifier succeeds only for
  // that ordinal.
  o.direct3D = {{{Direct3DVtbl()}, 0}, this, adapterOrdinal_, &adapter_};
}

D3D9Device::~D3D9Device() = default;

void* D3D9Device::get() const { return &objects_->device.face.iface; }

long D3D9Device::OutstandingReferences() const {
  return objects_->device.face.references + objects_->direct3D.face.references;
}

struct DxgiFactory::Objects {
  FactoryObject factory;
  // Each entry stands for one enumeration index.
  std::vector<std::unique_ptr<AdapterObject>> adapters;  // null: a missing adapter
};

namespace {

HRESULT STDMETHODCALLTYPE FactoryQueryInterface(IDXGIFactory1* iface, REFIID riid, void** out) {
  if (AnyOf(riid, {&IID_IUnknown, &IID_IDXGIObject, &IID_IDXGIFactory, &IID_IDXGIFactory1}))
    return HandOut(Self<FactoryObject>(iface), out);
  return NoInterface(out);
}

// The out pointer is nulled first. For example, after AddAdapter then AddMissingAdapter, index 0
// hands out an adapter, index 1 gives E_FAIL and index 2 gives DXGI_ERROR_NOT_FOUND.
HRESULT STDMETHODCALLTYPE FactoryEnumAdapters1(IDXGIFactory1* iface, UINT index,
                                               IDXGIAdapter1** adapter) {
  FactoryObject* self = Self<FactoryObject>(iface);
  ++self->owner->enumerations;
  const auto& adapters = self->objects->adapters;
  *adapter = nullptr;
  if (index >= adapters.size()) return DXGI_ERROR_NOT_FOUND;
  if (!adapters[index]) return E_FAIL;
  return HandOut(adapters[index].get(), reinterpret_cast<void**>(adapter));
}

IDXGIFactory1Vtbl* FactoryVtbl() {
  static IDXGIFactory1Vtbl vtbl = [] {
    auto v = UnknownVtbl<IDXGIFactory1Vtbl, FactoryObject>(FactoryQueryInterface);
    v.EnumAdapters1 = FactoryEnumAdapters1;
    return v;
  }();
  return &vtbl;
}

}  // namespace

DxgiFactory::DxgiFactory() : objects_(new Objects{}) {
  objects_->factory = {{{FactoryVtbl()}, 0}, this, objects_.get()};
  g_liveFactory = this;
}

DxgiFactory::~DxgiFactory() {
  if (g_liveFactory == this) g_liveFactory = nullptr;
}

void DxgiFactory::AddAdapter(DxgiAdapterSpec adapter) {
  // Each spec is held through its own allocation, so the pointer an adapter object keeps survives
  // growth of specs_.
  specs_.push_back(std::make_unique<DxgiAdapterSpec>(std::move(adapter)));
  auto object = std::make_unique<AdapterObject>();
  InitAdapter(*object, specs_.back().get(), &desc);
  objects_->adapters.push_back(std::move(object));
}

void DxgiFactory::AddMissingAdapter() { objects_->adapters.push_back(nullptr); }

long DxgiFactory::OutstandingReferences() const {
  long references = objects_->factory.face.references;
  for (const auto& adapter : objects_->adapters)
    if (adapter) references += adapter->face.references;
  return references;
}

// A null out pointer gives E_POINTER, and no live factory gives DXGI_ERROR_UNSUPPORTED. Otherwise
// creations is counted even when the riid is then refused. Only IID_IDXGIFactory1 yields the
// factory.
HRESULT WINAPI DxgiFactory::CreateFactory1(REFIID riid, void** factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = nullptr;
  if (g_liveFactory == nullptr) return DXGI_ERROR_UNSUPPORTED;
  ++g_liveFactory->creations;
  if (!IsEqualGUID(riid, IID_IDXGIFactory1)) return E_NOINTERFACE;
  return HandOut(&g_liveFactory->objects_->factory, factory);
}

}  // namespace qkfake
