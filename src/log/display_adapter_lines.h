// The display adapter lines of the system banner, from a DXGI factory.
#pragma once

#include <string>

struct IDXGIFactory;

// One line (AdapterLine) per adapter of `factory` whose description names
// NVIDIA, INTEL or AMD, in the factory's order. The factory is released (the
// caller hands its reference over); null gives no lines.
std::wstring DisplayAdapterLines(IDXGIFactory* factory);
