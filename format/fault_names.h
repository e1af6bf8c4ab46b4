// The names of the two files the exception filter leaves in the log folder:
// the minidump, "YYYY_MM_DD_hh_mm_ss_Fault_<pid>.dmp", and the report each
// fault appends a line to, "FaultReport.txt". The library makes them when it
// starts; the support tool finds them and reads the dump's name back.
//
// The dump name carries the local start time in front, as the log archives
// do, so that the folder's clean-up by date removes old dumps with the old
// archives, and the process id after it, so that processes started in the
// same second differ.
#pragma once

#include <cstdint>
#include <string>

#include "format/date_time_text.h"

// The one-line-per-fault report.
constexpr char kFaultReportName[] = "FaultReport.txt";

// kFaultReportName for the library's UTF-16 paths.
std::wstring FaultReportFileName();

// "YYYY_MM_DD_hh_mm_ss_Fault_<pid>.dmp" of a process started at `start`
// (milliseconds are not written).
std::wstring FaultDumpFileName(const DateTime& start, uint32_t processId);

// What a dump's file name (UTF-8) says.
struct FaultDumpName {
  bool matches = false;   // false for other names; the rest is then empty
  std::string startTime;  // "YYYY-MM-DD hh:mm:ss", the process start (local time)
  uint32_t processId = 0;
};
FaultDumpName ParseFaultDumpName(const std::string& fileName);
