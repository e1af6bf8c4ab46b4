/*
 * Returns the stored replacement entry when there is one; otherwise it resolves CreateDXGIFactory1
 * from dxgi.dll on each call.
 */
#include "dxgi/dxgi_factory.h"

#include <atomic>

#include "base/proc_address.h"
#include "dxgi/dxgi_library.h"

namespace {

std::atomic<DxgiFactoryEntry> g_replacement{nullptr};

}  // namespace

DxgiFactoryEntry DxgiFactory1Entry() {
  if (DxgiFactoryEntry replacement = g_replacement.load()) return replacement;
  return ProcAddress<DxgiFactoryEntry>(DxgiLibraryA(), "CreateDXGIFactory1");
}

void ReplaceDxgiFactory1Entry(DxgiFactoryEntry entry) { g_replacement.store(entry); }
