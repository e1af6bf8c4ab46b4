// Where the process log goes when the folder beside the library cannot take
// it (an install under Program Files, where a standard user cannot write):
// "<local application data>\QK_Log\<host program name>\Log\", the place
// Windows gives each user for data of their own that stays on the machine.
#pragma once

#include <windows.h>

#include <string>

// "<localAppData>\QK_Log\<name of programPath without extension>\Log\", or
// empty when either part is empty. Pure: touches no file.
std::wstring FallbackLogFolderFor(const std::wstring& localAppData,
                                  const std::wstring& programPath);

// The fallback folder of this process, created as needed (each level in
// turn; a level that exists is fine). Empty when the local application data
// folder cannot be had. The user's local application data folder comes from
// the shell (SHGetFolderPathW, CSIDL_LOCAL_APPDATA), never from the
// environment.
std::wstring MakeFallbackLogFolder();

// The first record of a log that went to the fallback: names the folder that
// could not be used and the system's error, with the system's words for it
// (errorText may be empty).
std::wstring FallbackNotice(const std::wstring& refusedFolder, DWORD error,
                            const std::wstring& errorText);

// The system's words for an error code, without the line end; empty when the
// system has none.
std::wstring SystemErrorText(DWORD error);
