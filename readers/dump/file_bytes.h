// A whole file read into memory, bounded: the readers of PE and debug files
// never read more than a module can be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// No PE file of a module, and no debug file of one, is larger.
constexpr uintmax_t kMaxModuleFile = uintmax_t{1} << 31;

// False when the file cannot be read or is larger than kMaxModuleFile.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>* bytes);
