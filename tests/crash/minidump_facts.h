// What a test needs to know of a minidump file, read with the format's own
// structures: whether it is whole, the threads it lists and the fault it holds.
#pragma once

#include <windows.h>
#include <dbghelp.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qktest {

struct MinidumpFacts {
  bool whole = false;       // signature, version, and every stream inside the file
  std::vector<DWORD> threads;
  bool hasException = false;
  DWORD exceptionThread = 0;
  DWORD exceptionCode = 0;
};

MinidumpFacts ReadMinidumpFacts(const std::filesystem::path& file);

}  // namespace qktest
