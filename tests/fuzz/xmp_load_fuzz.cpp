// LoadXmpMetadata on any bytes: never a crash, a read outside the text or a
// stack overflow, and a record that is either all zero or marked present.
// The bytes go in as the fuzzer's own exact block, with their length and no
// terminator (maxLength bounds the read).
#include <cstddef>
#include <cstdint>
#include <limits>

#include "fuzz_check.h"
#include "qk_xmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return 0;
  const XmpMetadata meta = LoadXmpMetadata(reinterpret_cast<const char*>(data), static_cast<int>(size));

  FUZZ_CHECK((meta.Flags & ~(XmpFlagPresent | XmpFlagSigned)) == 0);
  if ((meta.Flags & XmpFlagSigned) != 0) FUZZ_CHECK((meta.Flags & XmpFlagPresent) != 0);
  if ((meta.Flags & XmpFlagPresent) == 0) {
    // Field by field: the record has padding, which memcmp would compare.
    const XmpColorant& colour = meta.VideoAlpha.PremultipliedColor;
    FUZZ_CHECK(meta.Duration.Value == 0 && meta.Duration.ScaleNumerator == 0 &&
               meta.Duration.ScaleDenominator == 0 && meta.VideoAlpha.Mode == XmpAlphaUnset);
    FUZZ_CHECK(colour.Mode == XmpColorUnset && colour.Type == XmpColorTypeUnset);
    for (const XmpColorComponent& slot : colour.Components) FUZZ_CHECK(slot.Integer == 0);
  }
  FUZZ_CHECK(meta.VideoAlpha.Mode <= XmpAlphaNone);
  FUZZ_CHECK(meta.VideoAlpha.PremultipliedColor.Mode <= XmpColorLAB);
  FUZZ_CHECK(meta.VideoAlpha.PremultipliedColor.Type <= XmpColorTypeSpot);
  return 0;
}
