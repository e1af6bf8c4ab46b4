// `qklog triage --json`: JSON Lines, one object per crash and one per
// upload or dump that was skipped. Flat (strings, numbers and arrays of
// strings only), so that the lines load unchanged into a database table
// (ClickHouse's JSONEachRow); docs/triage.md gives the schema field by field.
//   {"record":"crash","signature":...,"proto_signature":...,"exception":...,
//    "editor":...,"editor_version":...,"qklog_version":...,"dump_time":...,
//    "upload":...,"dump":...,"machine":...,"os":...,"os_build":...,
//    "os_version":...,"cpu":...,"adapter":...,"adapter_device":...,
//    "memory_mb":...,"last_records":[...]}
//   {"record":"problem","upload":...,"dump":...,"problem":...}
// Unknown values are null (last_records is always an array).
#pragma once

#include <string>

#include "readers/triage/crash_record.h"

// One line each, ending in "\n".
std::string CrashJsonLine(const CrashRecord& crash);
// `dump` empty: the upload as a whole was skipped.
std::string ProblemJsonLine(const std::string& upload, const std::string& dump, const std::string& problem);
