// The display adapter lines of the system banner, from a DXGI factory.
#pragma once

#include <string>

struct IDXGIFactory;

// One line (AdapterLine) per adapter of `factory` whose description names
// NVIDIA, INTEL or AMD, in the factory's order; enumeration stops at the
// first index the factory refuses. Every adapter is released, and so is the
// factory: the caller hands its reference over.
std::wstring DisplayAdapterLines(IDXGIFactory* factory);
