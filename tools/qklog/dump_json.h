// The JSON form of `qklog dump show`. Field names follow rust-minidump's
// minidump-stackwalk JSON schema (minidump-processor/json-schema.md) wherever
// the data is the same: pid, crash_info {type, address, crashing_thread},
// system_info {os, os_ver, cpu_arch, cpu_info, cpu_count}, thread_count,
// threads[] {frame_count, frames[] {frame, trust, offset, module,
// module_offset, function, function_offset, file, line}}, modules[]
// {base_addr, end_addr, filename, code_id, version, debug_file, debug_id,
// loaded_symbols, missing_symbols}; addresses are hex strings, unknown values
// null. Our additions: files {image, debug, problem} on every module (the
// files read for it from --modules and --symbols, or why none or no debug
// file was taken), thread_id on every thread, log
// {fault_report, banner, thread_records, process_records} (null when the dump
// lies in no log folder), problems[] (what could not be read) and notes[]
// (what was read past: module files refused, memory stored twice, ...).
#pragma once

#include <string>

#include "readers/dump/dump_analysis.h"
#include "readers/dump/module_files.h"
#include "readers/join/dump_log_join.h"
#include "readers/pipeline/dump_file.h"

// The whole document, ending in a line end. `join` may be null.
std::string RenderDumpJson(const DumpFile& file, const DumpAnalysis& analysis, const FaultLogJoin* join,
                           ModuleFiles* files);
