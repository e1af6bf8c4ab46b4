/*
 * Both functions step through the bytes with Utf8SequenceAt, which gives the length of the
 * sequence at a position, or 0 where none is well-formed there. IsUtf8 rejects at the first 0,
 * while DecodeUtf8 replaces that single byte and goes on.
 */
#include "xml/xml_utf8.h"

#include <cstdint>

#include "base/utf8_sequence.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

bool IsUtf8(const char* data, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  uint32_t codePoint;
  for (size_t i = 0; i < size;) {
    const size_t length = Utf8SequenceAt(s + i, size - i, &codePoint);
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
    size_t length = Utf8SequenceAt(s + i, size - i, &codePoint);
    if (length == 0) {
      codePoint = kReplacement;
      length = 1;
    }
    if (codePoint < 0x10000) {
      // Stops instead of skipping, so nothing after a character that does not fit is written.
      if (units + 1 > limit) break;
      out[units++] = static_cast<char16_t>(codePoint);
    } else {
      if (units + 2 > limit) break;
      // For U+1F600, 0xF600 remains, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
      codePoint -= 0x10000;
      out[units++] = static_cast<char16_t>(0xD800 + (codePoint >> 10));
      out[units++] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
    i += length;
  }
  return units;
}
