/*
 * Resolves the CreateDXGIFactory1 entry for the adapter queries. A replacement set through
 * ReplaceDxgiFactory1Entry wins; otherwise dxgi.dll is loaded on first use, kept loaded, and the
 * export looked up in it.
 */
#include "settings/dxgi_factory.h"

#include <atomic>

namespace {

std::atomic<HMODULE> g_dxgi{nullptr};
std::atomic<DxgiFactoryEntry> g_replacement{nullptr};

}  // namespace

DxgiFactoryEntry DxgiFactory1Entry() {
  if (DxgiFactoryEntry replacement = g_replacement.load()) return replacement;
  HMODULE dxgi = g_dxgi.load();
  if (dxgi == nullptr) {
    dxgi = LoadLibraryA("dxgi.dll");
    if (dxgi == nullptr) return nullptr;
    HMODULE expected = nullptr;
    // Another thread may have loaded it meanwhile: keep one reference only.
    if (!g_dxgi.compare_exchange_strong(expected, dxgi)) {
      FreeLibrary(dxgi);
      dxgi = expected;
    }
  }
  // Null when the export is absent; RefineFromDxgi then leaves the description as it was.
  return reinterpret_cast<DxgiFactoryEntry>(
      reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")));
}

// Null puts the dxgi.dll lookup back.
void ReplaceDxgiFactory1Entry(DxgiFactoryEntry entry) { g_replacement.store(entry); }
