// UTF-16 little-endian bytes to UTF-8, for readers of the library's UTF-16
// files. Log messages are the callers' text written unconverted and cut at a
// unit count, so a surrogate may stand alone; it becomes U+FFFD rather than
// an error, and everything around it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the UTF-8 form of `units` 16-bit little-endian code units at `bytes`.
void AppendUtf16LeAsUtf8(const uint8_t* bytes, size_t units, std::string* out);
