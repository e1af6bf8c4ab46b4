/*
 * Tests QKBase64Encode and QKBase64Decode in five ways: known pairs in both directions, the
 * decoder's rules for lengths, stray characters and padding, refusals of bad arguments, round
 * trips of every length up to 400 bytes, and random text checked against a literal restatement of
 * the rules. Output buffers are sized with EncodedSize and DecodedCapacity, so a write past 4
 * characters per 3 bytes, or past 3 bytes per 4 characters plus the 0 byte, lands outside them.
 * EncodeFromC checks the header through a C caller.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qk_util.h"

// C-linkage helper that HeaderWorksFromC expects to write the encoding of its text and return the
// number of characters.
extern "C" int EncodeFromC(const char* text, char* out);

namespace {

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Every started group of 3 bytes gives 4 characters: 4 bytes give 4*((4+2)/3) = 8.
size_t EncodedSize(size_t bytes) { return 4 * ((bytes + 2) / 3); }
// Room for 3 bytes per started group of 4 characters plus the 0 byte: 6 characters give
// 3*((6+3)/4)+1 = 7.
size_t DecodedCapacity(size_t chars) { return 3 * ((chars + 3) / 4) + 1; }

struct Pair {
  std::string bytes;
  std::string text;
};

// RFC 4648, section 10, then the library's own documented examples.
const Pair kKnownPairs[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
    {"ab", "YWI="},   {"a", "YQ=="},         {"abcd", "YWJjZA=="},
};

TEST(QKBase64, KnownPairsEncodeAndDecode) {
  for (const Pair& pair : kKnownPairs) {
    std::vector<char> text(EncodedSize(pair.bytes.size()) + 1);  // exact: text and NUL
    // The count returned leaves out the NUL.
    EXPECT_EQ(QKBase64Encode(text.data(), Bytes(pair.bytes), static_cast<int>(pair.bytes.size())),
              static_cast<int>(pair.text.size()));
    EXPECT_STREQ(text.data(), pair.text.c_str());

    std::vector<unsigned char> bytes(DecodedCapacity(pair.text.size()));
    // A length of -1 means the text up to its NUL.
    int n = QKBase64Decode(bytes.data(), pair.text.c_str(), -1);
    ASSERT_EQ(n, static_cast<int>(pair.bytes.size())) << pair.text;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + n), pair.bytes);
    // The decoder ends its output with a 0 byte, which DecodedCapacity leaves room for.
    EXPECT_EQ(bytes[n], 0) << "the 0 byte after the data";
  }
}

struct DecodeCase {
  const char* text;
  int length;
  std::vector<unsigned char> expected;  // the data; the 0 byte follows
};

TEST(QKBase64, DecodeFollowsItsLengthAndCharacterRules) {
  // Unpadded groups are completed with value 0: "YWJjZA" decodes YWJj to abc, then Z=25 and A=0
  // give 25<<2 = 100 ('d') and two 0 bytes, since neither filler is "=".
  const DecodeCase cases[] = {
      {"YWJjZA==", -1, {'a', 'b', 'c', 'd'}},
      {"YWJjZA==", 4, {'a', 'b', 'c'}},
      {"YWJjZA==", 100, {'a', 'b', 'c', 'd'}},  // more than the text: all of it
      {"YWJjZA==", 0, {}},
      {"YWJj\0ZA==", 9, {'a', 'b', 'c'}},  // the NUL ends the text whatever the length
      {"", -1, {}},
      {"YQ==", -1, {'a'}},
      {"YWI", -1, {'a', 'b', 0}},  // unpadded: completed with a NUL, not "="
      {"YWJjZA", -1, {'a', 'b', 'c', 'd', 0, 0}},
      {"Y", -1, {0x60, 0, 0}},
      {"Y!==", -1, {0x60}},        // "!" is outside the alphabet: value 0
      {"\xffQ==", -1, {0x01}},     // so is every byte of 0x80 and above
      {"Y=QQ", -1, {0x60, 0x10}},  // "=" as c1 drops byte 1 only
      // Blanks and "=" inside the text are values, not skipped: "YQ==",
      // " YWI" and "=" give 97 0 0 | 1 133 136 | 0 0 0.
      {"YQ== YWI=", -1, {97, 0, 0, 1, 133, 136, 0, 0, 0}},
  };
  for (const DecodeCase& c : cases) {
    // The characters the decoder may use: the whole text for -1, else the length capped at strlen,
    // which sizes the buffer.
    size_t n = c.length == -1 ? strlen(c.text) : std::min<size_t>(c.length, strlen(c.text));
    // The 0xEE fill shows that the terminator checked below was written by the decoder.
    std::vector<unsigned char> out(DecodedCapacity(n), 0xEE);
    int written = QKBase64Decode(out.data(), c.text, c.length);
    ASSERT_EQ(written, static_cast<int>(c.expected.size())) << c.text << " / " << c.length;
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + written), c.expected)
        << c.text << " / " << c.length;
    EXPECT_EQ(out[written], 0) << c.text << " / " << c.length;
  }
}

// A refused call returns 0 and, where there is a destination, writes only a 0 byte at its start.
TEST(QKBase64, RefusalsWriteOnlyTheTerminator) {
  const unsigned char data[] = {1, 2, 3};
  char text[8] = "xxxxxxx";
  EXPECT_EQ(QKBase64Encode(nullptr, data, 3), 0);
  EXPECT_EQ(QKBase64Encode(text, data, 0), 0);
  EXPECT_STREQ(text, "");
  const int refusedLengths[] = {-1, -100, 1610612734 /* text longer than an int counts */};
  for (int length : refusedLengths) {
    strcpy(text, "xxxxxxx");
    EXPECT_EQ(QKBase64Encode(text, data, length), 0) << length;
    EXPECT_STREQ(text, "") << length;
  }
  strcpy(text, "xxxxxxx");
  EXPECT_EQ(QKBase64Encode(text, nullptr, 3), 0);
  EXPECT_STREQ(text, "");

  unsigned char out[4] = {9, 9, 9, 9};
  EXPECT_EQ(QKBase64Decode(nullptr, "YWJj", -1), 0);
  // Only -1 means "to the NUL"; other negative lengths are refused, and out[1] staying 9 shows a
  // single byte was written.
  for (int length : {-2, -100}) {
    out[0] = 9;
    EXPECT_EQ(QKBase64Decode(out, "YWJj", length), 0) << length;
    EXPECT_EQ(out[0], 0) << length;
    EXPECT_EQ(out[1], 9) << length;
  }
  out[0] = 9;
  EXPECT_EQ(QKBase64Decode(out, nullptr, -1), 0);
  EXPECT_EQ(out[0], 0);
}

TEST(QKBase64, RoundTripsEveryLengthInExactBuffers) {
  // A fixed seed makes a failing length reproduce with the same data.
  std::mt19937 random(20240531);
  for (size_t length = 0; length <= 400; ++length) {
    std::vector<unsigned char> data(length);
    for (auto& b : data) b = static_cast<unsigned char>(random());
    std::vector<char> text(EncodedSize(length) + 1);
    int chars = QKBase64Encode(text.data(), data.data(), static_cast<int>(length));
    ASSERT_EQ(chars, static_cast<int>(EncodedSize(length)));
    // The NUL must follow the characters directly.
    ASSERT_EQ(strlen(text.data()), EncodedSize(length));

    std::vector<unsigned char> back(DecodedCapacity(static_cast<size_t>(chars)));
    int bytes = QKBase64Decode(back.data(), text.data(), -1);
    ASSERT_EQ(bytes, static_cast<int>(length));
    // Cut back to the data, dropping the 0 byte, before comparing.
    back.resize(length);
    ASSERT_EQ(back, data) << "length " << length;
  }
}

// The decoding rules spelled out literally, one character at a time.
std::vector<unsigned char> ReferenceDecode(const std::string& text) {
  // Any character outside the alphabet, "=" included, counts as 0.
  auto value = [](unsigned char c) -> unsigned {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
  };
  std::vector<unsigned char> out;
  size_t i = 0;
  // Full groups are decoded only while more than 4 characters remain, so the last 1 to 4 always
  // take the padding branch below.
  for (; text.size() - i > 4; i += 4) {
    unsigned v[4];
    for (int k = 0; k < 4; ++k) v[k] = value(text[i + k]);
    out.push_back(static_cast<unsigned char>(v[0] << 2 | v[1] >> 4));
    out.push_back(static_cast<unsigned char>((v[1] & 15) << 4 | v[2] >> 2));
    out.push_back(static_cast<unsigned char>((v[2] & 3) << 6 | v[3]));
  }
  // The last group is padded with NULs, which count 0 and are not "=". Byte 1 is dropped when c1
  // or c2 is "=", byte 2 when c2 or c3 is. "Y=QQ" gives v = 24,0,16,16: byte 0 is 24<<2 = 0x60,
  // byte 1 is dropped, byte 2 is (16&3)<<6|16 = 0x10.
  if (i < text.size()) {
    char c[4] = {0, 0, 0, 0};
    for (size_t k = 0; i + k < text.size(); ++k) c[k] = text[i + k];
    unsigned v[4];
    for (int k = 0; k < 4; ++k) v[k] = value(static_cast<unsigned char>(c[k]));
    out.push_back(static_cast<unsigned char>(v[0] << 2 | v[1] >> 4));
    if (c[1] != '=' && c[2] != '=')
      out.push_back(static_cast<unsigned char>((v[1] & 15) << 4 | v[2] >> 2));
    if (c[2] != '=' && c[3] != '=')
      out.push_back(static_cast<unsigned char>((v[2] & 3) << 6 | v[3]));
  }
  return out;
}

// Arbitrary text (alphabet, "=", blanks, line ends, high bytes) and every kind
// of length argument: the output is what the rules give and never exceeds
// 3 bytes per 4 characters plus the 0 byte. Guard bytes catch an overrun
// where no sanitizer runs.
TEST(QKBase64, DecodeOfArbitraryTextMatchesTheRulesWithinItsBound) {
  // "=" is listed four times so padding turns up often; blanks, line ends, high bytes and "-_" all
  // lie outside the alphabet.
  const std::string chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/====  \r\n\t\x80\xff-_";
  constexpr size_t kGuard = 16;
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = chars[random() % chars.size()];
    int length;
    // Cases 2 and 3 share the default, so half the rounds pass a length inside the text, a quarter
    // -1, and a quarter a length past it.
    switch (random() % 4) {
      case 0: length = -1; break;
      case 1: length = static_cast<int>(text.size() + random() % 10); break;
      default: length = static_cast<int>(random() % (text.size() + 1)); break;
    }
    // The same cut the decoder is expected to make.
    size_t used = length == -1 ? text.size() : std::min<size_t>(length, text.size());
    std::vector<unsigned char> expected = ReferenceDecode(text.substr(0, used));

    // The text alone on the heap: a read past its NUL trips the sanitizer.
    std::vector<char> source(text.c_str(), text.c_str() + text.size() + 1);
    // Exactly the bound, so a write past it leaves the allocation.
    std::vector<unsigned char> exact(DecodedCapacity(used));
    int written = QKBase64Decode(exact.data(), source.data(), length);
    ASSERT_EQ(written, static_cast<int>(expected.size())) << "text of " << text.size()
                                                          << ", length " << length;
    ASSERT_EQ(std::vector<unsigned char>(exact.begin(), exact.begin() + written), expected);
    ASSERT_EQ(exact[written], 0);

    // A second decode into a larger buffer whose 0xA5 tail shows any overrun without a sanitizer.
    std::vector<unsigned char> guarded(DecodedCapacity(used) + kGuard, 0xA5);
    QKBase64Decode(guarded.data(), source.data(), length);
    ASSERT_EQ(std::vector<unsigned char>(guarded.end() - kGuard, guarded.end()),
              std::vector<unsigned char>(kGuard, 0xA5))
        << "wrote past 3 bytes per 4 characters and the 0 byte";
  }
}

TEST(QKBase64, HeaderWorksFromC) {
  char out[16];
  EXPECT_EQ(EncodeFromC("foobar", out), 8);
  EXPECT_STREQ(out, "Zm9vYmFy");  // RFC 4648, section 10
}

}  // namespace
