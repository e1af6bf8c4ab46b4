// Whether a split debug file belongs to a PE file: its CRC-32 must be the one
// the PE file's .gnu_debuglink names (objcopy writes it; debuggers and
// llvm-symbolizer check it too, and silently ignore a file that fails), and
// where both files hold a build id (a CodeView record), the two must agree.
// Here the failure has a reason, so that a debug file of another build is
// named as such.
#pragma once

#include <filesystem>
#include <string>

#include "readers/dump/pe_debug_info.h"

// Empty when the file at `path` is the debug file `info` links to; else why
// not ("cannot be read", "its build id ... is not ...", "its CRC-32 ... is not
// ...", both ending ": a debug file of another build").
std::string DebugFileMismatch(const std::filesystem::path& path, const PeDebugInfo& info);
