/*
 * Two fixed wide-string buffers, filled by the Record calls and returned by pointer; as statics
 * they start empty.
 */
#include "base/library_folder.h"

#include <cwchar>

namespace {

wchar_t g_libraryFolder[kLibraryFolderUnits];
wchar_t g_logFolder[kLogFolderUnits];

}  // namespace

const wchar_t* LibraryFolder() { return g_libraryFolder; }
const wchar_t* LogFolder() { return g_logFolder; }

void RecordLibraryFolder(HMODULE library) {
  // A path too long for the buffer is cut short, and setting the last unit to zero keeps it
  // terminated.
  GetModuleFileNameW(library, g_libraryFolder, kLibraryFolderUnits - 1);
  g_libraryFolder[kLibraryFolderUnits - 1] = L'\0';
  wchar_t* lastSeparator = wcsrchr(g_libraryFolder, L'\\');
  // Cutting at the last backslash drops the file name and leaves the folder.
  if (lastSeparator != nullptr) *lastSeparator = L'\0';
}

void RecordLogFolder(const wchar_t* folder) {
  wcsncpy(g_logFolder, folder, kLogFolderUnits - 1);
  g_logFolder[kLogFolderUnits - 1] = L'\0';
}
