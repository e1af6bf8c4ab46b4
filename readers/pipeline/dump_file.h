// A dump file as the dump commands read it: its bytes, what the reader made
// of them, and the facts its name gives ("<YYYY_MM_DD_hh_mm_ss>_Fault_<pid>.dmp",
// the name QKLogInit chooses in the log folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "format/fault_names.h"
#include "readers/dump/minidump.h"

// Whether a file is taken for a dump: its name ends in ".dmp", in any case.
bool IsDumpFileName(const std::filesystem::path& path);

struct DumpFile {
  std::vector<uint8_t> bytes;
  minidump::Minidump dump;
  FaultDumpName name;

  // The process id: from the dump's misc info, else from the name; 0 when neither.
  uint32_t ProcessId() const;
};

// What `dump list` shows of a dump's exception: its name (or code in hex,
// then what its flags or parameters add: "EXCEPTION_STACK_BUFFER_OVERRUN /
// FAST_FAIL_FATAL_APP_EXIT")
// and where it happened ("module+0x1f", else the address); "no exception"
// and "-" when the dump holds none.
struct DumpFaultPlace {
  std::string what, where;
};
DumpFaultPlace DescribeDumpFault(const minidump::Minidump& dump);

// Parses file->bytes, read by the caller, and the file's name.
void ParseDumpFile(const std::string& fileName, DumpFile* file);

// Reads and parses the file. False with *problem ("no such file", "not a
// minidump") when it cannot be read or is no minidump; a dump read with
// problems of its own is taken (they are in file->dump.problems).
bool ReadDumpFile(const std::filesystem::path& path, DumpFile* file, std::string* problem);
