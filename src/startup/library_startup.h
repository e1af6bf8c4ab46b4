// The library's start and stop besides the process log: the adapter table,
// the fault files, the debug-help library and crash reporting. QKLogInit and
// QKLogUninit call these under their lock.
#pragma once

#include <string>

// Every QKLogInit call begins here, even one that is refused afterwards:
// forgets the adapters of devices stored before.
void ResetLibraryTables();

// The first accepted QKLogInit, once the log folder ("<library folder>\Log\",
// ending in a separator) exists: points the fault files into it unless the
// host chose its own, loads the debug-help library and, when that worked and
// crashReportOption is not 1, arms crash reporting from "CrashReport.ini"
// beside the library.
void StartLibrary(const std::wstring& logFolder, unsigned int crashReportOption);

// The process log went to another folder (ending in a separator) than the
// one StartLibrary was given: the crash-reporter bridge and the default fault
// files follow it. A host's own fault file paths stay.
void MoveLogFolder(const std::wstring& logFolder);

// QKLogUninit, after the process log is closed: unloads the debug-help library.
void StopLibrary();
