#include "xml/xml_utf8.h"

#include <cstdint>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The well-formed sequence at s (size bytes left): its length, with its code
// point in *codePoint, or 0 when s[0] starts none. Bytes are looked at in
// order and never past the first that does not fit, so a NUL ends the look.
size_t SequenceAt(const unsigned char* s, size_t size, uint32_t* codePoint) {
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

}  // namespace

bool IsUtf8(const char* data, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  uint32_t codePoint;
  for (size_t i = 0; i < size;) {
    const size_t length = SequenceAt(s + i, size - i, &codePoint);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

size_t DecodeUtf8(const char* data, size_t size, char16_t* out, size_t limit) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  size_t units = 0;
  for (size_t i = 0; i < size;) {
    uint32_t codePoint;
    size_t length = SequenceAt(s + i, size - i, &codePoint);
    if (length == 0) {
      codePoint = kReplacement;
      length = 1;
    }
    if (codePoint < 0x10000) {
      if (units + 1 > limit) break;
      out[units++] = static_cast<char16_t>(codePoint);
    } else {
      if (units + 2 > limit) break;
      codePoint -= 0x10000;
      out[units++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    i += length;
  }
  return units;
}
