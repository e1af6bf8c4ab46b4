// The interface speaks UTF-16 as unsigned short; Windows calls take wchar_t,
// which has the same 16-bit units there. Every crossing goes through these.
#pragma once

#include <cwchar>

static_assert(sizeof(wchar_t) == sizeof(unsigned short),
              "the interface's wide strings are Windows wchar_t");

inline const wchar_t* AsWide(const unsigned short* s) {
  return reinterpret_cast<const wchar_t*>(s);
}
inline wchar_t* AsWide(unsigned short* s) { return reinterpret_cast<wchar_t*>(s); }
inline const unsigned short* AsUtf16(const wchar_t* s) {
  return reinterpret_cast<const unsigned short*>(s);
}
inline unsigned short* AsUtf16(wchar_t* s) { return reinterpret_cast<unsigned short*>(s); }
