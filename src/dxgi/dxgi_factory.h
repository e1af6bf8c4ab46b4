// Where the Direct3D 9 path gets its DXGI factory: CreateDXGIFactory1 from
// dxgi.dll, loaded on first need and kept for the life of the process.
#pragma once

#include <windows.h>

using DxgiFactoryEntry = HRESULT(WINAPI*)(REFIID riid, void** factory);

// CreateDXGIFactory1, or the entry put in its place; null when dxgi.dll or the
// entry point is missing (a later call tries to load it again).
DxgiFactoryEntry DxgiFactory1Entry();

// Puts `entry` in place of dxgi.dll's CreateDXGIFactory1 for every later
// question (tests hand in a factory of their own); null restores dxgi.dll's.
void ReplaceDxgiFactory1Entry(DxgiFactoryEntry entry);
