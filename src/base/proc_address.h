// A DLL's export as the function type it is known to have.
#pragma once

#include <windows.h>

// Null when the module is null (GetProcAddress would search the program
// instead) or does not export `name`.
template <class Function>
Function ProcAddress(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
