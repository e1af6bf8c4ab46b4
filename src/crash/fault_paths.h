// Where the exception filter leaves its two files: a minidump and a fault
// report that each fault appends a line to. Empty paths turn a file off.
//
// QKLogInit points both into the log folder unless the host has chosen its
// own paths (or none) through SetFaultFilePaths before.
#pragma once

#include <windows.h>

#include <string>

constexpr size_t kFaultPathUnits = 1024;

// The paths the filter reads; empty when the file is off.
const wchar_t* FaultDumpPath();
const wchar_t* FaultReportPath();

// The log folder's names, for QKLogInit: "<folder><start time>_Fault_<pid>.dmp"
// and "<folder>FaultReport.txt" (format/fault_names.h). logFolder ends in a
// separator.
std::wstring DefaultFaultDumpPath(const std::wstring& logFolder, const SYSTEMTIME& start,
                                  DWORD processId);
std::wstring DefaultFaultReportPath(const std::wstring& logFolder);

// Sets the default paths in the log folder, unless the host has already
// chosen. A path that would not fit is left empty.
void SetDefaultFaultFilePaths(const std::wstring& logFolder);
