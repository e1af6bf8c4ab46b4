// Base64 with the standard alphabet. Both directions are table-driven: the
// encoder turns 12 bits into two characters with one lookup, the decoder
// looks each character up in a table that already holds its bits at their
// place in the output, so a group of four is three ORs and one store. The
// decoder finds the end of the text in the same pass as it decodes.
#include <cstdint>
#include <cstring>

#include "qk_util.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The largest input whose text length, 4 * ceil(length / 3), fits an int.
constexpr int kMaxEncodeLength = 1610612733;

// The value of an alphabet character; every other byte, "=" and the bytes of
// 0x80 and above included, counts as 0.
constexpr uint32_t Value(unsigned char c) {
  for (uint32_t v = 0; v < 64; ++v)
    if (static_cast<unsigned char>(kAlphabet[v]) == c) return v;
  return 0;
}

struct Tables {
  char pairs[4096][2];  // 12 bits -> two characters
  // place[k][c]: the bits of character c as the k-th of a group, laid out as
  // the little-endian word of the group's three bytes.
  uint32_t place[4][256];

  constexpr Tables() : pairs{}, place{} {
    for (int i = 0; i < 4096; ++i) {
      pairs[i][0] = kAlphabet[i >> 6];
      pairs[i][1] = kAlphabet[i & 63];
    }
    for (int c = 0; c < 256; ++c) {
      uint32_t v = Value(static_cast<unsigned char>(c));
      place[0][c] = v << 2;                              // byte 0, top 6 bits
      place[1][c] = (v >> 4) | (v & 15) << 12;           // byte 0 low 2, byte 1 top 4
      place[2][c] = (v >> 2) << 8 | (v & 3) << 22;       // byte 1 low 4, byte 2 top 2
      place[3][c] = v << 16;                             // byte 2, low 6 bits
    }
  }
};

constexpr Tables kTables;

inline uint32_t Group(const unsigned char* p) {
  return kTables.place[0][p[0]] | kTables.place[1][p[1]] | kTables.place[2][p[2]] |
         kTables.place[3][p[3]];
}

// Writes the group's three bytes and one byte more, which the caller
// overwrites next: one 32-bit store.
inline void StoreGroup(unsigned char* out, uint32_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  out[0] = static_cast<unsigned char>(word);
  out[1] = static_cast<unsigned char>(word >> 8);
  out[2] = static_cast<unsigned char>(word >> 16);
  out[3] = static_cast<unsigned char>(word >> 24);
#else
  memcpy(out, &word, 4);  // little-endian: the bytes in order
#endif
}

inline void EncodeTriple(char* out, uint32_t bits) {
  memcpy(out, kTables.pairs[bits >> 12], 2);
  memcpy(out + 2, kTables.pairs[bits & 0xFFF], 2);
}

}  // namespace

int QKBase64Encode(char* out, const unsigned char* in, int length) {
  if (out == nullptr) return 0;
  if (in == nullptr || length <= 0 || length > kMaxEncodeLength) {
    out[0] = '\0';
    return 0;
  }
  const unsigned char* p = in;
  const unsigned char* whole = in + (length - length % 3);
  char* o = out;
  // Two groups per round: one 6-byte run gives eight characters.
  for (; whole - p >= 6; p += 6, o += 8) {
    uint32_t first = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    uint32_t second = uint32_t{p[3]} << 16 | uint32_t{p[4]} << 8 | p[5];
    EncodeTriple(o, first);
    EncodeTriple(o + 4, second);
  }
  if (p < whole) {
    EncodeTriple(o, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    p += 3;
    o += 4;
  }
  int rest = static_cast<int>(in + length - p);
  if (rest > 0) {
    uint32_t bits = uint32_t{p[0]} << 16 | (rest == 2 ? uint32_t{p[1]} << 8 : 0);
    EncodeTriple(o, bits);
    o[3] = '=';
    if (rest == 1) o[2] = '=';
    o += 4;
  }
  *o = '\0';
  return static_cast<int>(o - out);
}

int QKBase64Decode(unsigned char* out, const char* in, int length) {
  if (out == nullptr) return 0;
  if (in == nullptr || (length < 0 && length != -1)) {
    out[0] = 0;
    return 0;
  }
  // The text ends at its NUL or after limit characters, whichever is first.
  const size_t limit = length == -1 ? SIZE_MAX : static_cast<size_t>(length);
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  unsigned char* o = out;
  size_t i = 0;

  // Every group but the last is decoded without looking for "=": eight
  // characters a round while a ninth follows them. Each character is read
  // once and checked for the NUL before the next is read, so nothing past the
  // text is touched; the ninth of a round is the first of the next. Each
  // store spills one byte into the next group's place, which the next store
  // (or the last group, which always writes its first byte) overwrites.
  // The first character is read only when the round may read all nine: a
  // length of 0 reads nothing.
  for (unsigned c0 = limit > 8 ? p[0] : 0; c0 != 0 && limit - i > 8; i += 8, o += 6) {
    const unsigned char* q = p + i;
    unsigned c1 = q[1];
    if (c1 == 0) break;
    unsigned c2 = q[2];
    if (c2 == 0) break;
    unsigned c3 = q[3];
    if (c3 == 0) break;
    unsigned c4 = q[4];
    if (c4 == 0) break;
    unsigned c5 = q[5];
    if (c5 == 0) break;
    unsigned c6 = q[6];
    if (c6 == 0) break;
    unsigned c7 = q[7];
    if (c7 == 0) break;
    unsigned c8 = q[8];
    if (c8 == 0) break;
    StoreGroup(o, kTables.place[0][c0] | kTables.place[1][c1] | kTables.place[2][c2] |
                      kTables.place[3][c3]);
    StoreGroup(o + 3, kTables.place[0][c4] | kTables.place[1][c5] | kTables.place[2][c6] |
                          kTables.place[3][c7]);
    c0 = c8;
  }
  const size_t n = i + strnlen(in + i, limit - i);
  for (; n - i > 4; i += 4, o += 3) StoreGroup(o, Group(p + i));

  if (n > i) {
    // The last one to four characters; missing ones count as NUL.
    unsigned char c[4] = {0, 0, 0, 0};
    memcpy(c, p + i, n - i);
    uint32_t word = Group(c);
    *o++ = static_cast<unsigned char>(word);
    if (c[1] != '=' && c[2] != '=') *o++ = static_cast<unsigned char>(word >> 8);
    if (c[2] != '=' && c[3] != '=') *o++ = static_cast<unsigned char>(word >> 16);
  }
  *o = 0;
  return static_cast<int>(o - out);
}
