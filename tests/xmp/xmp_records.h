// Records for the packet tests, and a text form of a record that makes a
// mismatch readable (components shown by their bits and by their mode's reading).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "qk_xmp.h"

namespace xmptest {

// Writes the slot through its Float member; AsInteger below does the same through Integer, so each
// case writes the member that its colour mode's field uses.
inline XmpColorComponent AsFloat(float value) {
  XmpColorComponent slot;
  slot.Float = value;
  return slot;
}

inline XmpColorComponent AsInteger(int32_t value) {
  XmpColorComponent slot;
  slot.Integer = value;
  return slot;
}

// type is taken as uint32_t and cast, so cases can pass codes that have no enumerator, such as 3.
// Slot 3 defaults to an empty component for three-component modes.
inline XmpColorant Colorant(XmpColorMode mode, uint32_t type, XmpColorComponent s0,
                            XmpColorComponent s1, XmpColorComponent s2,
                            XmpColorComponent s3 = {}) {
  XmpColorant c;
  c.Mode = mode;
  c.Type = static_cast<XmpColorType>(type);
  c.Components[0] = s0;
  c.Components[1] = s1;
  c.Components[2] = s2;
  c.Components[3] = s3;
  return c;
}

// Slots 0-2 are integers, and the type defaults to PROCESS.
inline XmpColorant Rgb(int32_t r, int32_t g, int32_t b, uint32_t type = XmpColorTypeProcess) {
  return Colorant(XmpColorRGB, type, AsInteger(r), AsInteger(g), AsInteger(b));
}

// All four slots are floats, and the type defaults to SPOT.
inline XmpColorant Cmyk(float c, float m, float y, float k, uint32_t type = XmpColorTypeSpot) {
  return Colorant(XmpColorCMYK, type, AsFloat(c), AsFloat(m), AsFloat(y), AsFloat(k));
}

// L is a float, while A and B are integers, all in the first three slots.
inline XmpColorant Lab(float l, int32_t a, int32_t b, uint32_t type = XmpColorTypeProcess) {
  return Colorant(XmpColorLAB, type, AsFloat(l), AsInteger(a), AsInteger(b));
}

// alphaMode and flags are plain integers, so out-of-range codes such as alpha 4 can be stored.
// Flags default to 0, the value a record has before the reader sets them.
inline XmpMetadata Record(int64_t value, int32_t numerator, int32_t denominator,
                          uint32_t alphaMode = XmpAlphaUnset, XmpColorant color = {},
                          uint32_t flags = 0) {
  XmpMetadata m;
  m.Flags = flags;
  m.Duration.Value = value;
  m.Duration.ScaleNumerator = numerator;
  m.Duration.ScaleDenominator = denominator;
  m.VideoAlpha.Mode = static_cast<XmpAlphaMode>(alphaMode);
  m.VideoAlpha.PremultipliedColor = color;
  return m;
}

// Flattens every field into one string, so a single EXPECT_EQ compares whole records and prints
// both in full on failure.
inline std::string Describe(const XmpMetadata& m) {
  std::string text = "flags=" + std::to_string(m.Flags) + " duration=" +
                     std::to_string(m.Duration.Value) + "*" +
                     std::to_string(m.Duration.ScaleNumerator) + "/" +
                     std::to_string(m.Duration.ScaleDenominator) +
                     " alpha=" + std::to_string(m.VideoAlpha.Mode);
  const XmpColorant& c = m.VideoAlpha.PremultipliedColor;
  text += " color=" + std::to_string(c.Mode) + "/" + std::to_string(c.Type) + " [";
  for (const XmpColorComponent& slot : c.Components) {
    uint32_t bits;
    // Copying bytes reads the slot whichever member was last written; each component is printed
    // both as its 32-bit pattern and as a float.
    std::memcpy(&bits, &slot, sizeof bits);
    float asFloat;
    std::memcpy(&asFloat, &slot, sizeof asFloat);
    text += " " + std::to_string(bits) + "(" + std::to_string(asFloat) + ")";
  }
  return text + " ]";
}

}  // namespace xmptest
