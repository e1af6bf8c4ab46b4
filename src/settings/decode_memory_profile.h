// The decode memory figures per codec family, and the estimate made from them.
// Pure functions: the export adds the processor count and the log lines.
#pragma once

#include <cstdint>

// Megabytes that decoding one stream takes, measured for three processor
// counts and three picture sizes.
struct DecodeMemProfile {
  struct Row {
    int processors;         // 4, 12 and 28, in this order
    double coefficients[3];  // MB for the 1080, 2160 and 4320 bands
  };
  const char* name;
  Row rows[3];
};

// The resolution bands, by pixel count.
enum DecodeBand { kBand1080 = 0, kBand2160 = 1, kBand4320 = 2 };

// The profile a FOURCC selects (exact values, no case folding), or null.
const DecodeMemProfile* FindDecodeMemProfile(std::uint32_t fourcc);

// The band of a width × height picture: the product is taken as a 32-bit
// signed integer, as the estimate always has.
DecodeBand DecodeBandOf(int width, int height);

// Pixels of the band's reference picture: 1920×1080, 3840×2160, 7680×4320.
double DecodeBandPixels(DecodeBand band);

// The coefficient for `processors` logical processors: the 4-processor row up
// to 4, linear between the 4- and 12-processor rows (and on beyond 12) from 5
// to 15, the 28-processor row from 16.
double DecodeCoefficient(const DecodeMemProfile& profile, DecodeBand band, unsigned processors);

// Megabytes, before truncation: coefficient × width × height / band pixels,
// doubled when bitDepth is above 8.
double EstimateDecodeMemMB(const DecodeMemProfile& profile, int width, int height, int bitDepth,
                           unsigned processors);

// The estimate as GetDecodeMemSize returns it: truncated toward zero, held
// within the range of int.
int TruncateDecodeMemMB(double megabytes);
