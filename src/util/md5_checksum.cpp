/*
 * Computes MD5 over a message that arrives in pieces. Update adds to the bit count in count_,
 * keeps an unfinished 64-byte block in block_, and passes each complete block to Transform, which
 * folds it into the four state_ words. Final feeds the padding and the saved bit length through
 * Update itself, so they take the same buffering path as data, then writes state_ out as
 * little-endian bytes. FinalText turns those bytes into hex. Calls go: constructor, any number of
 * Updates, then one Final or FinalText.
 */
#include "util/md5_checksum.h"

#include <cstring>

namespace {

// Callers pass s from 4 to 23; an s of 0 would shift by 32, which C++ leaves undefined.
inline uint32_t Rotate(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Little-endian word at p; compilers turn this into one load on x86.
inline uint32_t LoadWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of LoadWord, lowest byte first; MD5 writes both the length and the digest this way.
inline void StoreWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The four auxiliary functions of RFC 1321 in forms with the same values but
// a shorter dependency on b, the word computed by the step just before: F and
// I need b in only one operation before the sum, and G adds its two disjoint
// halves separately so the half without b is summed while b is still coming.
#define QK_MD5_F(a, b, c, d, x, s, t)          \
  a += (x) + (t) + ((((c) ^ (d)) & (b)) ^ (d)); \
  a = Rotate(a, s) + (b)
#define QK_MD5_G(a, b, c, d, x, s, t)          \
  a += (x) + (t) + (~(d) & (c));               \
  a += (d) & (b);                              \
  a = Rotate(a, s) + (b)
#define QK_MD5_H(a, b, c, d, x, s, t)          \
  a += (x) + (t) + ((b) ^ (c) ^ (d));          \
  a = Rotate(a, s) + (b)
#define QK_MD5_I(a, b, c, d, x, s, t)          \
  a += (x) + (t) + ((c) ^ ((b) | ~(d)));       \
  a = Rotate(a, s) + (b)

}  // namespace

// The state starts at RFC 1321's initial words A to D, and a zero count_ means an empty message.
CMD5Checksum::CMD5Checksum()
    : block_{}, count_{0, 0}, state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void CMD5Checksum::Update(const uint8_t* input, uint32_t length) {
  if (length == 0) return;
  // Bits to bytes, modulo 64. After 70 bytes count_[0] is 560; 560 >> 3 is 70, and 70 & 63 leaves
  // 6 bytes buffered.
  uint32_t used = (count_[0] >> 3) & 0x3F;  // bytes already in block_

  // The shift drops length's top three bits; the carry test and the high-word add put them back.
  // For a 512 MiB length, bits wraps to 0 and length >> 29 adds 1 to count_[1], which stands for
  // 2^32 bits.
  uint32_t bits = length << 3;
  count_[0] += bits;
  if (count_[0] < bits) ++count_[1];
  count_[1] += length >> 29;

  uint32_t room = 64 - used;
  uint32_t i = 0;
  // Example: with 6 bytes buffered and 100 added, 58 bytes fill the block and it is transformed.
  // The remaining 42 are under 64, so the loop does not run and those bytes go to the start of
  // block_.
  if (length >= room) {
    memcpy(block_ + used, input, room);
    Transform(state_, block_);
    for (i = room; length - i >= 64; i += 64) Transform(state_, input + i);
    used = 0;
  }
  // Copies the tail, which is under 64 bytes; when length is below room, this only extends the
  // buffered block.
  memcpy(block_ + used, input + i, length - i);
}

void CMD5Checksum::Final(uint8_t digest[kDigestBytes]) {
  uint8_t bits[8];
  // The length is captured before padding, because the Updates below add to count_.
  StoreWord(bits, count_[0]);
  StoreWord(bits + 4, count_[1]);

  // 0x80, then zeros up to 56 bytes modulo 64, then the length.
  static const uint8_t kPadding[64] = {0x80};
  uint32_t used = (count_[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64 so that the 8-byte length ends a block. With 10 bytes buffered it
  // adds 46; with 60 it adds 60, reaching 120; with exactly 56 it adds a full 64.
  uint32_t padLength = used < 56 ? 56 - used : 120 - used;
  Update(kPadding, padLength);
  Update(bits, 8);

  // The digest is state_ A to D, each word written little-endian.
  for (int i = 0; i < 4; ++i) StoreWord(digest + 4 * i, state_[i]);
}

void CMD5Checksum::FinalText(char text[kTextBytes]) {
  static const char kHex[] = "0123456789abcdef";
  uint8_t digest[kDigestBytes];
  Final(digest);
  for (int i = 0; i < kDigestBytes; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  text[2 * kDigestBytes] = '\0';
}

// Static: it reads the block as sixteen little-endian words and changes only the state it is
// given. Each step updates a, d, c and b in turn, so the argument order rotates on every line.
void CMD5Checksum::Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadWord(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // Round 1
  QK_MD5_F(a, b, c, d, x[0], 7, 0xd76aa478);
  QK_MD5_F(d, a, b, c, x[1], 12, 0xe8c7b756);
  QK_MD5_F(c, d, a, b, x[2], 17, 0x242070db);
  QK_MD5_F(b, c, d, a, x[3], 22, 0xc1bdceee);
  QK_MD5_F(a, b, c, d, x[4], 7, 0xf57c0faf);
  QK_MD5_F(d, a, b, c, x[5], 12, 0x4787c62a);
  QK_MD5_F(c, d, a, b, x[6], 17, 0xa8304613);
  QK_MD5_F(b, c, d, a, x[7], 22, 0xfd469501);
  QK_MD5_F(a, b, c, d, x[8], 7, 0x698098d8);
  QK_MD5_F(d, a, b, c, x[9], 12, 0x8b44f7af);
  QK_MD5_F(c, d, a, b, x[10], 17, 0xffff5bb1);
  QK_MD5_F(b, c, d, a, x[11], 22, 0x895cd7be);
  QK_MD5_F(a, b, c, d, x[12], 7, 0x6b901122);
  QK_MD5_F(d, a, b, c, x[13], 12, 0xfd987193);
  QK_MD5_F(c, d, a, b, x[14], 17, 0xa679438e);
  QK_MD5_F(b, c, d, a, x[15], 22, 0x49b40821);

  // Round 2
  QK_MD5_G(a, b, c, d, x[1], 5, 0xf61e2562);
  QK_MD5_G(d, a, b, c, x[6], 9, 0xc040b340);
  QK_MD5_G(c, d, a, b, x[11], 14, 0x265e5a51);
  QK_MD5_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  QK_MD5_G(a, b, c, d, x[5], 5, 0xd62f105d);
  QK_MD5_G(d, a, b, c, x[10], 9, 0x02441453);
  QK_MD5_G(c, d, a, b, x[15], 14, 0xd8a1e681);
  QK_MD5_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  QK_MD5_G(a, b, c, d, x[9], 5, 0x21e1cde6);
  QK_MD5_G(d, a, b, c, x[14], 9, 0xc33707d6);
  QK_MD5_G(c, d, a, b, x[3], 14, 0xf4d50d87);
  QK_MD5_G(b, c, d, a, x[8], 20, 0x455a14ed);
  QK_MD5_G(a, b, c, d, x[13], 5, 0xa9e3e905);
  QK_MD5_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
  QK_MD5_G(c, d, a, b, x[7], 14, 0x676f02d9);
  QK_MD5_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round 3
  QK_MD5_H(a, b, c, d, x[5], 4, 0xfffa3942);
  QK_MD5_H(d, a, b, c, x[8], 11, 0x8771f681);
  QK_MD5_H(c, d, a, b, x[11], 16, 0x6d9d6122);
  QK_MD5_H(b, c, d, a, x[14], 23, 0xfde5380c);
  QK_MD5_H(a, b, c, d, x[1], 4, 0xa4beea44);
  QK_MD5_H(d, a, b, c, x[4], 11, 0x4bdecfa9);
  QK_MD5_H(c, d, a, b, x[7], 16, 0xf6bb4b60);
  QK_MD5_H(b, c, d, a, x[10], 23, 0xbebfbc70);
  QK_MD5_H(a, b, c, d, x[13], 4, 0x289b7ec6);
  QK_MD5_H(d, a, b, c, x[0], 11, 0xeaa127fa);
  QK_MD5_H(c, d, a, b, x[3], 16, 0xd4ef3085);
  QK_MD5_H(b, c, d, a, x[6], 23, 0x04881d05);
  QK_MD5_H(a, b, c, d, x[9], 4, 0xd9d4d039);
  QK_MD5_H(d, a, b, c, x[12], 11, 0xe6db99e5);
  QK_MD5_H(c, d, a, b, x[15], 16, 0x1fa27cf8);
  QK_MD5_H(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round 4
  QK_MD5_I(a, b, c, d, x[0], 6, 0xf4292244);
  QK_MD5_I(d, a, b, c, x[7], 10, 0x432aff97);
  QK_MD5_I(c, d, a, b, x[14], 15, 0xab9423a7);
  QK_MD5_I(b, c, d, a, x[5], 21, 0xfc93a039);
  QK_MD5_I(a, b, c, d, x[12], 6, 0x655b59c3);
  QK_MD5_I(d, a, b, c, x[3], 10, 0x8f0ccc92);
  QK_MD5_I(c, d, a, b, x[10], 15, 0xffeff47d);
  QK_MD5_I(b, c, d, a, x[1], 21, 0x85845dd1);
  QK_MD5_I(a, b, c, d, x[8], 6, 0x6fa87e4f);
  QK_MD5_I(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  QK_MD5_I(c, d, a, b, x[6], 15, 0xa3014314);
  QK_MD5_I(b, c, d, a, x[13], 21, 0x4e0811a1);
  QK_MD5_I(a, b, c, d, x[4], 6, 0xf7537e82);
  QK_MD5_I(d, a, b, c, x[11], 10, 0xbd3af235);
  QK_MD5_I(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  QK_MD5_I(b, c, d, a, x[9], 21, 0xeb86d391);

  // The block's result is added to the incoming state rather than replacing it, which chains each
  // block to every block before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}
