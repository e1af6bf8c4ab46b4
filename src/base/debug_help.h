// The debug-help library ("DBGHelp.dll") that writes minidumps: loaded by the
// library's start, unloaded by its stop, read by the exception filter.
#pragma once

#include <windows.h>

// The loaded module; null before LoadDebugHelp, after UnloadDebugHelp or when
// it could not be loaded.
HMODULE DebugHelpModule();
// Loads "DBGHelp.dll" and returns it (null when it cannot be loaded).
HMODULE LoadDebugHelp();
// Frees the module if it is loaded; safe to call again.
void UnloadDebugHelp();
