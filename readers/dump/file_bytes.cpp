/*
 * Reads a whole file into memory, but first checks its size against kMaxModuleFile, so an
 * oversized file is refused before any byte is read.
 */
#include "readers/dump/file_bytes.h"

#include <fstream>
#include <iterator>
#include <system_error>

bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>* bytes) {
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxModuleFile) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}
