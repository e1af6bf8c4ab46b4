// CRC-32 (the polynomial of zlib and of .gnu_debuglink, reflected 0xEDB88320),
// for checking that a split debug file is the one a PE file's debug link names.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of `size` bytes continued from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size);
