/*
 * Converts UTF-16LE bytes to UTF-8 in two phases. The leading ASCII run is copied four units per
 * 64-bit load, then the rest is decoded unit by unit, pairing surrogates and turning a lone one
 * into U+FFFD.
 */
#include "format/utf16_to_utf8.h"

#include <cstring>

namespace {

inline uint32_t UnitAt(const uint8_t* bytes, size_t index) {
  // Assembles the unit from its two bytes, so the input need not be aligned and the host's byte
  // order does not matter.
  return static_cast<uint32_t>(bytes[2 * index]) | static_cast<uint32_t>(bytes[2 * index + 1]) << 8;
}

inline void PutCodePoint(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void AppendUtf16LeAsUtf8(const uint8_t* bytes, size_t units, std::string* out) {
  size_t start = out->size();
  // Log text is mostly ASCII: write those runs straight into reserved room.
  out->resize(start + units);
  char* dst = &(*out)[start];
  size_t i = 0;
  // Four units at a time while they are all ASCII.
  for (; i + 4 <= units; i += 4) {
    uint64_t word;
    std::memcpy(&word, bytes + 2 * i, sizeof word);
    // Under a little-endian load, each 16-bit lane of the mask covers one unit: 0xFF80 tests its
    // high byte and bit 7 of its low byte, so any set bit means a unit of 0x80 or above.
    if ((word & 0xFF80FF80FF80FF80ull) != 0) break;
    const uint8_t* b = bytes + 2 * i;
    dst[0] = static_cast<char>(b[0]);
    dst[1] = static_cast<char>(b[2]);
    dst[2] = static_cast<char>(b[4]);
    dst[3] = static_cast<char>(b[6]);
    dst += 4;
  }
  // Copies the last one to three units, or the ASCII units that come before the non-ASCII one in
  // the block that stopped the loop above.
  while (i < units && bytes[2 * i + 1] == 0 && bytes[2 * i] < 0x80) {
    *dst++ = static_cast<char>(bytes[2 * i]);
    ++i;
  }
  // Trims the reserved room to the bytes written, so the decoding below appends right after them.
  // With 10 units whose 6th is non-ASCII, 5 bytes remain.
  out->resize(start + i);
  if (i == units) return;

  while (i < units) {
    uint32_t unit = UnitAt(bytes, i++);
    if (unit < 0x80) {
      out->push_back(static_cast<char>(unit));
    } else if (unit >= 0xD800 && unit < 0xDC00 && i < units &&
               UnitAt(bytes, i) >= 0xDC00 && UnitAt(bytes, i) < 0xE000) {
      uint32_t low = UnitAt(bytes, i++);
      PutCodePoint(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
    } else if (unit >= 0xD800 && unit < 0xE000) {
      // An unpaired surrogate consumes only its own unit, so the unit after it is still decoded.
      PutCodePoint(0xFFFD, out);
    } else {
      PutCodePoint(unit, out);
    }
  }
}
