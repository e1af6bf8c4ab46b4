#include "settings/decode_memory_profile.h"

#include <climits>

namespace {

// Measured on machines with 4, 12 and 28 logical processors. The AV1
// 28-processor figure of the 4320 band is below the 12-processor one; it is
// kept as measured.
constexpr DecodeMemProfile kAv1 = {
    "AV1",
    {{4, {82.07, 237.325, 780.64}}, {12, {109.07, 321.975, 1208.48}}, {28, {140.825, 418.675, 815.785}}}};
constexpr DecodeMemProfile kHevc = {
    "HEVC",
    {{4, {111.51, 225.19, 1685.98}}, {12, {149.29, 480.53, 3221.78}}, {28, {155.02, 612.66, 4494.5}}}};
constexpr DecodeMemProfile kVp9 = {
    "VP9",
    {{4, {92.255, 184.13, 738.04}}, {12, {100.05, 300.15, 1100.55}}, {28, {103.32, 361.62, 1343.16}}}};
constexpr DecodeMemProfile kH264 = {
    "H.264",
    {{4, {111.79, 209.28, 857.63}}, {12, {145.82, 419.02, 1569.05}}, {28, {152.31, 521.22, 1974.36}}}};

struct FourccEntry {
  std::uint32_t code;
  const DecodeMemProfile* profile;
};

// The codes as MAKEFOURCC packs them: first character in the lowest byte.
constexpr FourccEntry kFourccs[] = {
    {0x20315641, &kAv1},   // "AV1 "
    {0x31305641, &kAv1},   // "AV01"
    {0x35363248, &kHevc},  // "H265"
    {0x43564548, &kHevc},  // "HEVC"
    {0x20395056, &kVp9},   // "VP9 "
    {0x31637661, &kH264},  // "avc1"
    {0x31435641, &kH264},  // "AVC1"
    {0x20434156, &kH264},  // "VAC "
    {0x34363248, &kH264},  // "H264"
    {0x34363254, &kH264},  // "T264"
    {0x34363258, &kH264},  // "X264"
};

constexpr double kBandPixels[3] = {2073600.0, 8294400.0, 33177600.0};
constexpr std::int32_t kBand1080Limit = 2073600;
constexpr std::int32_t kBand2160Limit = 8294400;

}  // namespace

const DecodeMemProfile* FindDecodeMemProfile(std::uint32_t fourcc) {
  for (const FourccEntry& entry : kFourccs) {
    if (entry.code == fourcc) return entry.profile;
  }
  return nullptr;
}

DecodeBand DecodeBandOf(int width, int height) {
  // A 32-bit product that wraps like the machine's, without signed overflow.
  auto pixels = static_cast<std::int32_t>(static_cast<std::uint32_t>(width) *
                                          static_cast<std::uint32_t>(height));
  if (pixels <= kBand1080Limit) return kBand1080;
  if (pixels <= kBand2160Limit) return kBand2160;
  return kBand4320;
}

double DecodeBandPixels(DecodeBand band) { return kBandPixels[band]; }

double DecodeCoefficient(const DecodeMemProfile& profile, DecodeBand band, unsigned processors) {
  if (processors <= 4) return profile.rows[0].coefficients[band];
  if (processors >= 16) return profile.rows[2].coefficients[band];
  double c4 = profile.rows[0].coefficients[band];
  double c12 = profile.rows[1].coefficients[band];
  return c4 + (c12 - c4) * static_cast<double>(processors - 4) * 0.125;
}

double EstimateDecodeMemMB(const DecodeMemProfile& profile, int width, int height, int bitDepth,
                           unsigned processors) {
  DecodeBand band = DecodeBandOf(width, height);
  double estimate = DecodeCoefficient(profile, band, processors) * width * height /
                    DecodeBandPixels(band);
  if (bitDepth > 8) estimate *= 2;
  return estimate;
}

int TruncateDecodeMemMB(double megabytes) {
  if (megabytes >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (megabytes <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(megabytes);
}
