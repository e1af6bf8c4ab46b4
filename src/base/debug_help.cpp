/*
 * Keeps the one DBGHelp.dll handle for the process: LoadDebugHelp sets it, DebugHelpModule reads
 * it, UnloadDebugHelp clears it.
 */
#include "base/debug_help.h"

namespace {

HMODULE g_debugHelp = nullptr;

}  // namespace

HMODULE DebugHelpModule() { return g_debugHelp; }

HMODULE LoadDebugHelp() {
  g_debugHelp = LoadLibraryW(L"DBGHelp.dll");
  return g_debugHelp;
}

void UnloadDebugHelp() {
  if (g_debugHelp == nullptr) return;
  FreeLibrary(g_debugHelp);
  g_debugHelp = nullptr;
}
