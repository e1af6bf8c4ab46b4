// One UTF-8 sequence read strictly: no overlong forms, no surrogates, nothing
// past U+10FFFF. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

// The well-formed sequence at s (size bytes left): its length, with its code
// point in *codePoint, or 0 when s[0] starts none. Bytes are looked at in
// order and never past the first that does not fit, so a NUL ends the look.
inline size_t Utf8SequenceAt(const unsigned char* s, size_t size, uint32_t* codePoint) {
  const unsigned char lead = s[0];
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  size_t length;
  uint32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return 0;
  }
  if (size < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    value = value << 6 | (s[k] & 0x3Fu);
  }
  // Second-byte ranges that rule out overlong forms, surrogates and values
  // past U+10FFFF.
  const unsigned char second = s[1];
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  *codePoint = value;
  return length;
}
