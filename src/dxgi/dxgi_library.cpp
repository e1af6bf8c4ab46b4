#include "dxgi/dxgi_library.h"

#include <atomic>

namespace {

std::atomic<HMODULE> g_dxgi{nullptr};

// Keeps the first handle; a thread that loaded it meanwhile gives its
// reference back, so the process holds one.
HMODULE Keep(HMODULE loaded) {
  if (loaded == nullptr) return nullptr;
  HMODULE expected = nullptr;
  if (g_dxgi.compare_exchange_strong(expected, loaded)) return loaded;
  FreeLibrary(loaded);
  return expected;
}

}  // namespace

HMODULE DxgiLibraryW() {
  HMODULE dxgi = g_dxgi.load();
  return dxgi != nullptr ? dxgi : Keep(LoadLibraryW(L"DXGI.dll"));
}

HMODULE DxgiLibraryA() {
  HMODULE dxgi = g_dxgi.load();
  return dxgi != nullptr ? dxgi : Keep(LoadLibraryA("dxgi.dll"));
}
