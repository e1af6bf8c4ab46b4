// Conversions between UTF-16 and 8-bit text in the system ANSI code page.
//
// Both take the destination's capacity in its own units (UTF-16 units for
// AnsiToWide, bytes for WideToAnsi) and never write past it: a result that
// does not fit is cut at a whole character and always NUL-terminated. Sources
// longer than 8193 bytes or 4096 units are cut to that length first.
// A null source returns a constant empty string and leaves the destination
// untouched. The library's callers use buffers of 4096 units or 8192 bytes.
#pragma once

constexpr int kConvertUnits = 4096;  // UTF-16 buffer size the library uses
constexpr int kConvertBytes = 8192;  // 8-bit buffer size the library uses

const wchar_t* AnsiToWide(wchar_t* destination, const char* source, int capacity);
const char* WideToAnsi(char* destination, const wchar_t* source, int capacity);
