// Where the library file lies and where its process log goes, recorded once
// and read by every subsystem.
#pragma once

#include <windows.h>

#include <cstddef>

constexpr size_t kLibraryFolderUnits = 512;
constexpr size_t kLogFolderUnits = 512;

// The folder that holds QK_Log.dll, without a trailing backslash; recorded at
// process attach, empty in a program that links the library statically.
const wchar_t* LibraryFolder();
// Called once by the entry point with the library's own module.
void RecordLibraryFolder(HMODULE library);

// "<library folder>\Log\" once QKLogInit has run, else empty.
const wchar_t* LogFolder();
// Called by QKLogInit with a folder shorter than kLogFolderUnits.
void RecordLogFolder(const wchar_t* folder);
