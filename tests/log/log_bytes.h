// UTF-16 little-endian log bytes for reader tests, written as u"" literals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qktest {

inline std::vector<uint8_t> Utf16Le(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// The bytes of a log file: the engine's byte-order mark, then `text`.
inline std::vector<uint8_t> LogBytes(const std::u16string& text) { return Utf16Le(u"\uFEFF" + text); }

// A log file holding the byte-order mark and `text`.
inline void WriteLog(const std::filesystem::path& file, const std::u16string& text) { WriteBytes(file, LogBytes(text)); }

}  // namespace qktest
