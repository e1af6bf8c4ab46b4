// QKBase64Encode and QKBase64Decode against a plain table-driven scalar
// Base64 (one alphabet lookup per character, one value lookup per character
// when decoding) over the same 64 MiB, rounds alternating. Rates count the
// binary bytes in both directions.
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "qk_util.h"

namespace baseline {

// The 64 characters in 6-bit value order; the encoder indexes it and the Values table inverts it.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs each three input bytes into a 24-bit value and writes its four 6-bit fields as characters,
// then adds a NUL; the count returned leaves out that NUL, so out needs 4*ceil(length/3)+1 chars.
int Encode(char* out, const unsigned char* in, int length) {
  char* o = out;
  int i = 0;
  for (; i + 3 <= length; i += 3) {
    unsigned v = unsigned{in[i]} << 16 | unsigned{in[i + 1]} << 8 | in[i + 2];
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  // For one or two leftover bytes, a missing second byte counts as zero and each absent byte
  // becomes one '='; two leftover bytes give three characters and one '='.
  if (i < length) {
    unsigned v = unsigned{in[i]} << 16 | (i + 1 < length ? unsigned{in[i + 1]} << 8 : 0);
    *o++ = kAlphabet[v >> 18];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
  *o = '\0';
  return static_cast<int>(o - out);
}

// Maps each alphabet character back to its 6-bit value; every other byte, '=' included, stays
// zero.
struct Values {
  unsigned char v[256] = {};
  Values() {
    for (int i = 0; i < 64; ++i)
      v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  }
};
const Values kValues;

int Decode(unsigned char* out, const char* in, int length) {
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  unsigned char* o = out;
  int i = 0;
  // Runs only while more than four characters remain, so the last group, the only one that may
  // hold padding, always goes to the tail below.
  for (; length - i > 4; i += 4) {
    unsigned v = unsigned{kValues.v[p[i]]} << 18 | unsigned{kValues.v[p[i + 1]]} << 12 |
                 unsigned{kValues.v[p[i + 2]]} << 6 | kValues.v[p[i + 3]];
    *o++ = static_cast<unsigned char>(v >> 16);
    *o++ = static_cast<unsigned char>(v >> 8);
    *o++ = static_cast<unsigned char>(v);
  }
  if (i < length) {
    // Zero-filled, so a final group shorter than four characters reads as if it ended in zeros.
    unsigned char c[4] = {};
    memcpy(c, p + i, static_cast<size_t>(length - i));
    unsigned v = unsigned{kValues.v[c[0]]} << 18 | unsigned{kValues.v[c[1]]} << 12 |
                 unsigned{kValues.v[c[2]]} << 6 | kValues.v[c[3]];
    *o++ = static_cast<unsigned char>(v >> 16);
    // Padding drops the bytes it stands for: 'xx==' yields one byte, 'xxx=' two, and four real
    // characters three.
    if (c[1] != '=' && c[2] != '=') *o++ = static_cast<unsigned char>(v >> 8);
    if (c[2] != '=' && c[3] != '=') *o++ = static_cast<unsigned char>(v);
  }
  *o = 0;
  return static_cast<int>(o - out);
}

}  // namespace baseline

int main() {
  constexpr int kBytes = 8 << 20;
  constexpr int kRounds = 40;
  std::vector<unsigned char> data(kBytes);
  std::mt19937 random(1);
  for (auto& b : data) b = static_cast<unsigned char>(random());
  // For 8 MiB, 8388608 = 3*2796202 + 2, so chars is 4*2796203 = 11184812, and the last group ends
  // in one '='.
  const int chars = 4 * ((kBytes + 2) / 3);
  std::vector<char> ourText(chars + 1), baseText(chars + 1);
  // Room for three bytes per group plus the terminator each decoder writes.
  std::vector<unsigned char> ourBytes(3 * ((chars + 3) / 4) + 1), baseBytes(ourBytes.size());

  double encOurs = 1e300, encBase = 1e300, decOurs = 1e300, decBase = 1e300;
  int encoded = 0, decoded = 0;
  // Baseline and library calls alternate within each round, and each keeps its fastest time.
  for (int round = 0; round < kRounds; ++round) {
    encBase = std::min(encBase, bench::Seconds([&] {
      baseline::Encode(baseText.data(), data.data(), kBytes);
    }));
    encOurs = std::min(encOurs, bench::Seconds([&] {
      encoded = QKBase64Encode(ourText.data(), data.data(), kBytes);
    }));
    decBase = std::min(decBase, bench::Seconds([&] {
      baseline::Decode(baseBytes.data(), baseText.data(), chars);
    }));
    decOurs = std::min(decOurs, bench::Seconds([&] {
      decoded = QKBase64Decode(ourBytes.data(), ourText.data(), -1);
    }));
  }
  // Compares chars + 1 characters so the terminators must match too, then checks both decoders
  // against the original random bytes.
  bool agree = encoded == chars && memcmp(ourText.data(), baseText.data(), chars + 1) == 0 &&
               decoded == kBytes && memcmp(ourBytes.data(), data.data(), kBytes) == 0 &&
               memcmp(baseBytes.data(), data.data(), kBytes) == 0;

  printf("Base64 of %d MiB, best of %d rounds (rates in binary bytes)\n", kBytes >> 20, kRounds);
  bench::PrintRate("scalar baseline encode", kBytes, encBase);
  bench::PrintRate("QKBase64Encode", kBytes, encOurs);
  // Baseline time over library time, so a value above 1 means the library is faster.
  bench::PrintRatio("QKBase64Encode / baseline", encBase / encOurs, 1.0);
  bench::PrintRate("scalar baseline decode", kBytes, decBase);
  bench::PrintRate("QKBase64Decode", kBytes, decOurs);
  bench::PrintRatio("QKBase64Decode / baseline", decBase / decOurs, 1.0);
  printf("  results %s\n", agree ? "agree" : "DIFFER");
  return agree ? 0 : 1;
}
