/*
 * Turns a decoded XMP record into readable text, one "field: value" line each for the description
 * flags, the duration, the alpha mode and the pre-multiplied colour. DescribeXmpRecord builds
 * these lines in that fixed order. It calls Components only when a colour mode is set, and both
 * use Float so floats print in one short %g form.
 */
#include "xmp_record_text.h"

#include <cstdio>

namespace {

std::string Float(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Each component slot is read as Float or as Integer depending on the mode, and LAB reads L as a
// float but A and B as integers. A mode other than CMYK, RGB or LAB yields an empty string.
std::string Components(const XmpColorant& color) {
  const XmpColorComponent* c = color.Components;
  switch (color.Mode) {
    case XmpColorCMYK:
      return "cyan " + Float(c[0].Float) + ", magenta " + Float(c[1].Float) + ", yellow " + Float(c[2].Float) +
             ", black " + Float(c[3].Float);
    case XmpColorRGB:
      return "red " + std::to_string(c[0].Integer) + ", green " + std::to_string(c[1].Integer) + ", blue " +
             std::to_string(c[2].Integer);
    case XmpColorLAB:
      return "L " + Float(c[0].Float) + ", A " + std::to_string(c[1].Integer) + ", B " +
             std::to_string(c[2].Integer);
    default:
      return "";
  }
}

}  // namespace

std::string DescribeXmpRecord(const XmpMetadata& meta) {
  std::string text;
  text += "description: ";
  text += (meta.Flags & XmpFlagPresent) ? "found" : "not found";
  text += (meta.Flags & XmpFlagSigned) ? ", signed by this library\n" : ", not signed\n";
  const XmpTime& d = meta.Duration;
  text += "duration: ";
  // An all-zero duration prints "none". Any other value prints the raw triple, so 300, 1, 30 gives
  // "300 x 1/30 s (10 s)". The seconds in brackets are left out when the denominator is zero,
  // which avoids dividing by it.
  if (d.Value == 0 && d.ScaleNumerator == 0 && d.ScaleDenominator == 0) {
    text += "none\n";
  } else {
    text += std::to_string(d.Value) + " x " + std::to_string(d.ScaleNumerator) + "/" +
            std::to_string(d.ScaleDenominator) + " s";
    if (d.ScaleDenominator != 0) {
      char seconds[64];
      std::snprintf(seconds, sizeof seconds, " (%.6g s)",
                    static_cast<double>(d.Value) * d.ScaleNumerator / d.ScaleDenominator);
      text += seconds;
    }
    text += "\n";
  }
  // The tables are indexed directly by the stored enum value, and a value past a table's last
  // index prints "?".
  static const char* const kAlpha[] = {"unset", "pre-multiplied", "straight", "none"};
  static const char* const kMode[] = {"unset", "CMYK", "RGB", "LAB"};
  static const char* const kType[] = {"unset", "process", "spot"};
  const XmpVideoAlpha& alpha = meta.VideoAlpha;
  const XmpColorant& color = alpha.PremultipliedColor;
  text += std::string("alpha mode: ") + (alpha.Mode <= 3 ? kAlpha[alpha.Mode] : "?") + "\n";
  text += std::string("colour mode: ") + (color.Mode <= 3 ? kMode[color.Mode] : "?") + "\n";
  text += std::string("colour type: ") + (color.Type <= 2 ? kType[color.Type] : "?") + "\n";
  if (color.Mode != XmpColorUnset) text += "colour components: " + Components(color) + "\n";
  return text;
}
