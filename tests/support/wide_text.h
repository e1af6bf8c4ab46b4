// Wide text at the interface: the library takes UTF-16 as unsigned short,
// the tests write it as wchar_t literals (the same 16-bit units on Windows).
#pragma once

#include <string>

namespace qktest {

inline const unsigned short* U(const wchar_t* text) {
  return reinterpret_cast<const unsigned short*>(text);
}
inline const unsigned short* U(const std::wstring& text) { return U(text.c_str()); }

}  // namespace qktest
