// dxgi.dll, loaded at run time (never linked) on first need and kept for the
// life of the process: one handle for every caller.
//
// The two callers load it as they always have when they are the first: the
// banner with LoadLibraryW(L"DXGI.dll"), the adapter queries with
// LoadLibraryA("dxgi.dll"). Both name the same system library. Null when it
// cannot be loaded; a later call tries again. Thread-safe.
#pragma once

#include <windows.h>

HMODULE DxgiLibraryW();
HMODULE DxgiLibraryA();
