// The display adapters a DXGI factory enumerates, as the log's banner lists
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IDXGIFactory;

struct DisplayAdapter {
  std::wstring description;
  uint32_t deviceId = 0;
  // False when the adapter refused its description (description is empty).
  bool described = false;
};

// Every adapter of `factory`, in the factory's order; enumeration stops at
// the first index the factory refuses. Every adapter is released, and so is
// the factory: the caller hands its reference over. Null gives none.
std::vector<DisplayAdapter> DisplayAdapters(IDXGIFactory* factory);
