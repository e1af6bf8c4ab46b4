// DumpXmpMetadata then LoadXmpMetadata for any record: the packet reads back
// into the record it came from, as far as the packet can carry it (codes
// outside the tables are left out, a colour needs an alpha mode, floats come
// back to six decimals, and non-finite ones as 0). Input: the record's bytes
// (fewer are completed with zeros, more are ignored), then one last byte
// whose bit 0 asks for the signature.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "exact_input.h"
#include "fuzz_check.h"
#include "qk_xmp.h"

namespace {

void CheckFloat(float written, float read) {
  // "nan" and "inf" are not decimal numbers: the reader leaves the slot 0.
  if (!std::isfinite(written)) {
    FUZZ_CHECK(read == 0.0f);
    return;
  }
  // Six decimals in fixed notation: half a millionth, plus the float's own
  // rounding of the value read back.
  const double tolerance = 0.5e-6 + std::fabs(static_cast<double>(written)) * 1e-7;
  FUZZ_CHECK(std::fabs(static_cast<double>(read) - static_cast<double>(written)) <= tolerance);
}

void CheckColorant(const XmpColorant& written, const XmpColorant& read) {
  FUZZ_CHECK(read.Mode == written.Mode);
  FUZZ_CHECK(read.Type == (written.Type <= XmpColorTypeSpot ? written.Type : XmpColorTypeUnset));
  const XmpColorComponent* w = written.Components;
  const XmpColorComponent* r = read.Components;
  switch (written.Mode) {
    case XmpColorCMYK:
      for (int i = 0; i < 4; ++i) CheckFloat(w[i].Float, r[i].Float);
      break;
    case XmpColorRGB:
      for (int i = 0; i < 3; ++i) FUZZ_CHECK(r[i].Integer == w[i].Integer);
      FUZZ_CHECK(r[3].Integer == 0);
      break;
    default:  // LAB
      CheckFloat(w[0].Float, r[0].Float);
      FUZZ_CHECK(r[1].Integer == w[1].Integer && r[2].Integer == w[2].Integer);
      FUZZ_CHECK(r[3].Integer == 0);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Every input is used: a short record is completed with zeros, bytes past
  // it are ignored, and the last byte asks for the signature.
  XmpMetadata written;
  std::memcpy(&written, data, std::min(size - 1, sizeof written));
  const bool signed_ = (data[size - 1] & 1) != 0;

  const std::string packet = DumpXmpMetadata(written, signed_ ? 1 : 0);
  // The packet and its terminator (-1 reads up to it), nothing behind.
  const ExactBlock<char> exact = ExactText(packet.data(), packet.size());
  const XmpMetadata read = LoadXmpMetadata(exact.get(), -1);

  FUZZ_CHECK(read.Flags == (XmpFlagPresent | (signed_ ? XmpFlagSigned : 0)));
  FUZZ_CHECK(read.Duration.Value == written.Duration.Value);
  FUZZ_CHECK(read.Duration.ScaleNumerator == written.Duration.ScaleNumerator);
  FUZZ_CHECK(read.Duration.ScaleDenominator == written.Duration.ScaleDenominator);

  const bool alphaWritten = written.VideoAlpha.Mode >= XmpAlphaPremultiplied &&
                            written.VideoAlpha.Mode <= XmpAlphaNone;
  const XmpColorant& colour = written.VideoAlpha.PremultipliedColor;
  const bool colourWritten = alphaWritten && colour.Mode >= XmpColorCMYK && colour.Mode <= XmpColorLAB;
  FUZZ_CHECK(read.VideoAlpha.Mode == (alphaWritten ? written.VideoAlpha.Mode : XmpAlphaUnset));
  if (colourWritten) {
    CheckColorant(colour, read.VideoAlpha.PremultipliedColor);
  } else {
    const XmpColorant zero;
    FUZZ_CHECK(std::memcmp(&read.VideoAlpha.PremultipliedColor, &zero, sizeof zero) == 0);
  }
  return 0;
}
