/*
 * Finds a loaded module's PE import descriptor for one DLL. It then steps its name thunks and
 * address thunks together to the named function and swaps that function's address slot.
 */
#include "support/import_patch.h"

#include <cstdint>
#include <cstring>

namespace qktest {

void* ReplaceImport(HMODULE module, const char* importedDll, const char* function,
                    void* replacement) {
  if (module == nullptr) return nullptr;
  auto* base = reinterpret_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return nullptr;
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), importedDll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk));
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      // Imports by ordinal carry no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD oldProtection = 0;
      // The address slot may be read-only, so it is made writable for the swap and its old
      // protection is restored afterwards.
      if (!VirtualProtect(&addresses->u1.Function, sizeof(void*), PAGE_READWRITE, &oldProtection))
        return nullptr;
      void* previous = reinterpret_cast<void*>(addresses->u1.Function);
      addresses->u1.Function = reinterpret_cast<uintptr_t>(replacement);
      VirtualProtect(&addresses->u1.Function, sizeof(void*), oldProtection, &oldProtection);
      return previous;
    }
  }
  return nullptr;
}

}  // namespace qktest
