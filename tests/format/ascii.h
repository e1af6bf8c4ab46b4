// The library's names and headers are ASCII: the tests read what the engine
// made in UTF-16 as the readers see it, one byte per unit.
#pragma once

#include <string>

inline std::string Ascii(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
