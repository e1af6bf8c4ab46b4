/*
 * Checks the decode memory estimate: FindDecodeMemProfile picks a codec family by its FOURCC,
 * DecodeCoefficient gives that family's megabyte figure for a pixel band at a processor count,
 * EstimateDecodeMemMB scales it by the picture's pixels against the band's reference picture and
 * doubles it above 8 bits, and TruncateDecodeMemMB turns the result into an int. Each test traces
 * one stage with figures from the profile rows.
 */
#include "settings/decode_memory_profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// Packs four characters as MAKEFOURCC does: the first in the lowest byte.
constexpr std::uint32_t Fourcc(const char (&code)[5]) {
  // Bytes are widened through unsigned char so a character above 0x7F does not sign-extend; "hevc"
  // packs to 0x63766568.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// Throws instead of returning null, so a missing profile fails the test with a message rather than
// a null dereference.
const DecodeMemProfile& Profile(const char (&code)[5]) {
  const DecodeMemProfile* profile = FindDecodeMemProfile(Fourcc(code));
  if (profile == nullptr) throw std::runtime_error(std::string("no profile for ") + code);
  return *profile;
}

TEST(DecodeMemProfile, CodesSelectTheirFamilyExactly) {
  struct Case {
    const char* code;
    const char* family;  // null: not accepted
  };
  const Case cases[] = {
      {"AV1 ", "AV1"},   {"AV01", "AV1"},   {"H265", "HEVC"},  {"HEVC", "HEVC"},
      {"VP9 ", "VP9"},   {"avc1", "H.264"}, {"AVC1", "H.264"}, {"VAC ", "H.264"},
      {"H264", "H.264"}, {"T264", "H.264"}, {"X264", "H.264"},
      // No case folding, and the trailing blank is part of the code.
      {"hevc", nullptr}, {"av01", nullptr}, {"vp9 ", nullptr}, {"h264", nullptr},
      {"AV1\0", nullptr}, {"VP9\0", nullptr}, {"VP09", nullptr}, {"H266", nullptr},
  };
  for (const Case& c : cases) {
    // Copied into a five-character array because Fourcc takes one; for "AV1\0" the fourth byte is
    // zero, unlike the blank in "AV1 ".
    char code[5] = {c.code[0], c.code[1], c.code[2], c.code[3], 0};
    const DecodeMemProfile* profile = FindDecodeMemProfile(Fourcc(code));
    if (c.family == nullptr) {
      EXPECT_EQ(profile, nullptr) << "accepted " << c.code;
    } else {
      ASSERT_NE(profile, nullptr) << "refused " << c.code;
      EXPECT_STREQ(profile->name, c.family) << c.code;
    }
  }
  // Neither a zero code nor one with all bits set selects a family.
  EXPECT_EQ(FindDecodeMemProfile(0), nullptr);
  EXPECT_EQ(FindDecodeMemProfile(0xFFFFFFFFu), nullptr);
  // The lower-case code the log line names in decimal.
  EXPECT_EQ(Fourcc("hevc"), 1668703592u);
}

// The measured figures, transcribed from the decode memory table.
TEST(DecodeMemProfile, RowsHoldTheMeasuredFigures) {
  struct Row {
    const char* code;
    int processors;
    double mb[3];
  };
  const Row rows[] = {
      {"AV01", 4, {82.07, 237.325, 780.64}},   {"AV01", 12, {109.07, 321.975, 1208.48}},
      {"AV01", 28, {140.825, 418.675, 815.785}}, {"HEVC", 4, {111.51, 225.19, 1685.98}},
      {"HEVC", 12, {149.29, 480.53, 3221.78}}, {"HEVC", 28, {155.02, 612.66, 4494.5}},
      {"VP9 ", 4, {92.255, 184.13, 738.04}},   {"VP9 ", 12, {100.05, 300.15, 1100.55}},
      {"VP9 ", 28, {103.32, 361.62, 1343.16}}, {"avc1", 4, {111.79, 209.28, 857.63}},
      {"avc1", 12, {145.82, 419.02, 1569.05}}, {"avc1", 28, {152.31, 521.22, 1974.36}},
  };
  // In the order of each row's three figures, so column b is checked against bands[b].
  const DecodeBand bands[] = {kBand1080, kBand2160, kBand4320};
  for (const Row& row : rows) {
    char code[5] = {row.code[0], row.code[1], row.code[2], row.code[3], 0};
    const DecodeMemProfile& profile = Profile(code);
    for (int b = 0; b < 3; ++b) {
      // At its own processor count each row answers its figure.
      EXPECT_NEAR(DecodeCoefficient(profile, bands[b], row.processors), row.mb[b], 1e-9)
          << row.code << " " << row.processors << " band " << b;
    }
  }
}

TEST(DecodeMemProfile, CoefficientFollowsTheProcessorCount) {
  const DecodeMemProfile& h264 = Profile("avc1");
  const double c4 = 111.79, c12 = 145.82, c28 = 152.31;
  struct Case {
    unsigned processors;
    double coefficient;
  };
  // Up to 4 processors the 4 figure holds; from 5 to 15 the value follows the line through the 4
  // and 12 figures, c4 + (c12 - c4) × (n - 4) / 8, so 8 gives 111.79 + 34.03 / 2 = 128.805; from
  // 16 on the 28 figure holds.
  const Case cases[] = {
      {0, c4},  {1, c4},  {4, c4},
      {5, c4 + (c12 - c4) / 8},  {8, 128.805},  {12, c12},
      // Linear beyond the 12-processor figure up to 15.
      {13, c4 + (c12 - c4) * 9 / 8},  {15, c4 + (c12 - c4) * 11 / 8},
      {16, c28}, {28, c28}, {256, c28},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DecodeCoefficient(h264, kBand1080, c.processors), c.coefficient, 1e-9)
        << c.processors << " processors";
  // At 15 the line reaches 158.58, above the 28-processor figure, so 15 processors answer more
  // than 16 do.
  EXPECT_GT(DecodeCoefficient(h264, kBand1080, 15), c28);
}

TEST(DecodeMemProfile, BandsByPixelCount) {
  struct Case {
    int width, height;
    DecodeBand band;
  };
  // Bands go by width × height alone: up to 2073600 pixels (1920 × 1080) the 1080 band, up to
  // 8294400 (3840 × 2160) the 2160 band, above that 4320; zero and negative products fall in the
  // first.
  const Case cases[] = {
      {1280, 720, kBand1080},      {1920, 1080, kBand1080},    {2073600, 1, kBand1080},
      {2073601, 1, kBand2160},     {3840, 2160, kBand2160},    {8294400, 1, kBand2160},
      {8294401, 1, kBand4320},     {7680, 4320, kBand4320},    {0, 0, kBand1080},
      {-1920, 1080, kBand1080},
      // The product is a 32-bit signed integer: 65536 × 65536 wraps to 0.
      {65536, 65536, kBand1080},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecodeBandOf(c.width, c.height), c.band) << c.width << " x " << c.height;
  EXPECT_EQ(DecodeBandPixels(kBand1080), 1920.0 * 1080);
  EXPECT_EQ(DecodeBandPixels(kBand2160), 3840.0 * 2160);
  EXPECT_EQ(DecodeBandPixels(kBand4320), 7680.0 * 4320);
}

TEST(DecodeMemProfile, EstimatesForFourEightAndSixteenProcessors) {
  const DecodeMemProfile& h264 = Profile("avc1");
  struct Case {
    int width, height, bitDepth;
    unsigned processors;
    int megabytes;
  };
  // 1920 × 1080 is the reference picture itself, so the estimate is the coefficient: 111.79,
  // 128.805 and 152.31 truncate to 111, 128 and 152; 10 bits doubles 111.79 to 223.58, giving 223.
  const Case cases[] = {
      {1920, 1080, 8, 4, 111},  {1920, 1080, 8, 8, 128},  {1920, 1080, 8, 16, 152},
      {1920, 1080, 10, 4, 223}, {1280, 720, 8, 4, 49},
  };
  for (const Case& c : cases) {
    double estimate = EstimateDecodeMemMB(h264, c.width, c.height, c.bitDepth, c.processors);
    EXPECT_EQ(TruncateDecodeMemMB(estimate), c.megabytes)
        << c.width << "x" << c.height << " " << c.bitDepth << " bits, " << c.processors;
  }
  // 1280 × 720 is four ninths of the 1080 reference picture: 49.684 MB.
  EXPECT_NEAR(EstimateDecodeMemMB(h264, 1280, 720, 8, 4), 111.79 * 4 / 9, 1e-9);
}

TEST(DecodeMemProfile, DepthsAboveEightDouble) {
  const DecodeMemProfile& vp9 = Profile("VP9 ");
  const double base = EstimateDecodeMemMB(vp9, 3840, 2160, 8, 8);
  // 3840 × 2160 equals the 2160 reference, and 8 processors sit halfway between the 4 and 12
  // figures: 184.13 + 58.01 = 242.14.
  EXPECT_NEAR(base, 184.13 + (300.15 - 184.13) / 2, 1e-9);  // 2160 band, 8 processors
  // Any depth up to 8, negative ones included, keeps the base; any above 8 doubles it.
  for (int depth : {-1, 0, 1, 8}) EXPECT_EQ(EstimateDecodeMemMB(vp9, 3840, 2160, depth, 8), base);
  for (int depth : {9, 10, 12, 16}) EXPECT_EQ(EstimateDecodeMemMB(vp9, 3840, 2160, depth, 8), 2 * base);
}

TEST(DecodeMemProfile, TruncationTowardZeroWithinInt) {
  // Truncation is toward zero and saturates at the int limits instead of overflowing.
  EXPECT_EQ(TruncateDecodeMemMB(49.684), 49);
  EXPECT_EQ(TruncateDecodeMemMB(0.999), 0);
  EXPECT_EQ(TruncateDecodeMemMB(-0.999), 0);
  EXPECT_EQ(TruncateDecodeMemMB(-49.684), -49);
  EXPECT_EQ(TruncateDecodeMemMB(1e12), INT_MAX);
  EXPECT_EQ(TruncateDecodeMemMB(-1e12), INT_MIN);
  // The largest picture the interface can name stays finite and saturates.
  double huge = EstimateDecodeMemMB(Profile("HEVC"), INT_MAX, INT_MAX, 10, 28);
  EXPECT_EQ(TruncateDecodeMemMB(huge), INT_MAX);
}

}  // namespace
