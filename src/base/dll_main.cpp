// The library's entry point: records where the library file lies, nothing else.
#include <windows.h>

#include "base/library_folder.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) RecordLibraryFolder(instance);
  return TRUE;
}
