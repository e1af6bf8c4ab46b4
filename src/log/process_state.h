// Process-wide state of the library start, read by other subsystems.
#pragma once

#include <windows.h>

constexpr size_t kLibraryFolderUnits = 512;
constexpr size_t kLogFolderUnits = 512;
constexpr size_t kLogPathUnits = 1024;

// The folder that holds QK_Log.dll, without a trailing backslash; recorded at
// process attach, empty in a program that links the library statically.
const wchar_t* LibraryFolder();
// Called once by the entry point with the library's own module.
void RecordLibraryFolder(HMODULE library);

// "<library folder>\Log\" once QKLogInit has run, else empty.
const wchar_t* LogFolder();

// "DBGHelp.dll" as QKLogInit loaded it; null before, after QKLogUninit or
// when it could not be loaded.
HMODULE DebugHelpModule();
