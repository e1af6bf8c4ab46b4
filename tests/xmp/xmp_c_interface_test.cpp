/*
 * Checks the C entry points QKXmpDump and QKXmpLoad against the C++ DumpXmpMetadata and
 * LoadXmpMetadata they wrap, and checks that a C compiler lays out XmpMetadata at the same offsets
 * as C++ does. QKXmpDump is probed four ways: as a size query, with exact room, one byte short and
 * with no room, while guard bytes catch any write past what is allowed. QKXmpLoad is checked to
 * write every byte of its output, padding included. The two extern "C" helpers live in the C file
 * of these tests, so what they return is the C view of the header.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "qk_xmp.h"
#include "xmp_records.h"

// Fills eight offsets in the header's declaration order and returns sizeof(XmpMetadata), each
// computed by the C compiler.
extern "C" size_t XmpHeaderCLayout(size_t* offsets);
// Builds a record through the C field names, dumps it signed into packet and loads it back into
// back; a negative result or -2 means one of the two steps failed.
extern "C" int XmpRoundTripFromC(char* packet, int capacity, XmpMetadata* back);

namespace {

using xmptest::Cmyk;
using xmptest::Describe;
using xmptest::Lab;
using xmptest::Record;
using xmptest::Rgb;

// Buffers are pre-filled with this byte, so any byte the library writes outside the allowed range
// shows up as a changed guard.
constexpr char kGuard = '#';

// Covers an all-zero record, integer RGB, float CMYK with a negative duration value, and LAB with
// the largest int64 value.
const XmpMetadata kRecords[] = {
    Record(0, 0, 0),
    Record(300, 1, 30, XmpAlphaStraight, Rgb(255, 128, 0)),
    Record(-5, 1001, 30000, XmpAlphaPremultiplied, Cmyk(0.25f, 0.0f, 1.0f, 0.5f)),
    Record(std::numeric_limits<int64_t>::max(), 1, 1, XmpAlphaNone, Lab(50.0f, -3, 7)),
};

TEST(QKXmpDump, GivesTheLengthAndThePacketOfTheCppForm) {
  for (const XmpMetadata& meta : kRecords) {
    for (int withSignature : {0, 1}) {
      SCOPED_TRACE(Describe(meta) + " signature " + std::to_string(withSignature));
      const std::string expected = DumpXmpMetadata(meta, withSignature);
      const int length = static_cast<int>(expected.size());
      // A null buffer with capacity 0 is a size query: it returns the packet length without
      // writing anything.
      EXPECT_EQ(QKXmpDump(&meta, withSignature, nullptr, 0), length);

      // Room for the packet and its NUL, and nothing written past them.
      std::vector<char> buffer(expected.size() + 8, kGuard);
      // Capacity length + 1 holds the packet and its NUL; for a 400-byte packet that is 401 bytes.
      // The buffer has 8 spare bytes, so 7 guards remain after the NUL.
      ASSERT_EQ(QKXmpDump(&meta, withSignature, buffer.data(), length + 1), length);
      EXPECT_EQ(std::string(buffer.data()), expected);
      EXPECT_EQ(std::string(buffer.data() + length + 1, 7), std::string(7, kGuard));

      // One byte short: no cut packet, only the empty string and the length.
      std::fill(buffer.begin(), buffer.end(), kGuard);
      // Capacity equal to the length leaves no room for the NUL, so the packet is not written at
      // all. The call still returns the length, and a caller detects the shortfall by comparing it
      // with the capacity, as the C helper does with length >= capacity.
      ASSERT_EQ(QKXmpDump(&meta, withSignature, buffer.data(), length), length);
      EXPECT_EQ(buffer[0], '\0');
      EXPECT_EQ(std::string(buffer.data() + 1, buffer.size() - 1),
                std::string(buffer.size() - 1, kGuard));

      // No room at all: nothing is written.
      std::fill(buffer.begin(), buffer.end(), kGuard);
      // With zero capacity even the terminating NUL is skipped, so byte 0 keeps its guard.
      ASSERT_EQ(QKXmpDump(&meta, withSignature, buffer.data(), 0), length);
      EXPECT_EQ(buffer[0], kGuard);
    }
  }
}

// Each call has exactly one bad argument: a null record, a negative capacity, or a null buffer
// with a non-zero capacity. A null buffer with capacity 0 is the accepted size query instead. None
// of these calls may touch the buffer.
TEST(QKXmpDump, RefusesWhatItCannotServe) {
  const XmpMetadata meta = kRecords[1];
  char buffer[16];
  memset(buffer, kGuard, sizeof buffer);
  EXPECT_EQ(QKXmpDump(nullptr, 1, buffer, sizeof buffer), -1);
  EXPECT_EQ(QKXmpDump(&meta, 1, buffer, -1), -1);
  EXPECT_EQ(QKXmpDump(&meta, 1, nullptr, 100), -1);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, kGuard));
}

// QKXmpLoad returns 1 for any text, even cut, non-XML, empty or null text, as long as the output
// pointer is non-null. Failure to read shows only in the record, which must match
// LoadXmpMetadata's.
TEST(QKXmpLoad, FillsTheRecordTheCppFormReturns) {
  const std::string signedPacket = DumpXmpMetadata(kRecords[2], 1);
  struct Case {
    const char* name;
    const char* text;
    int maxLength;
  };
  const Case cases[] = {
      {"whole packet", signedPacket.c_str(), -1},
      {"limited to its length", signedPacket.c_str(), static_cast<int>(signedPacket.size())},
      {"cut before its end", signedPacket.c_str(), static_cast<int>(signedPacket.size()) / 2},
      {"not XML", "<x:xmpmeta><rdf:RDF>", -1},
      {"empty", "", -1},
      {"null", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmpMetadata out;
    // Filling with 0xAB makes any byte the call leaves unwritten, padding included, visible as
    // non-zero.
    memset(static_cast<void*>(&out), 0xAB, sizeof out);  // every byte must be written
    ASSERT_EQ(QKXmpLoad(c.text, c.maxLength, &out), 1);
    EXPECT_EQ(Describe(out), Describe(LoadXmpMetadata(c.text, c.maxLength)));
    // The padding after Flags and at the end comes out zero.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&out);
    // These offsets take the record to have padding at bytes 4-7, between the 4-byte Flags and the
    // 8-aligned Duration, and at bytes 52-55 at its end. Both ranges must come out zero, not left
    // as 0xAB.
    EXPECT_EQ(std::vector<unsigned char>(bytes + 4, bytes + 8), std::vector<unsigned char>(4, 0));
    EXPECT_EQ(std::vector<unsigned char>(bytes + 52, bytes + 56), std::vector<unsigned char>(4, 0));
  }
  // With a null output pointer the call reports failure with 0 instead of writing.
  EXPECT_EQ(QKXmpLoad(signedPacket.c_str(), -1, nullptr), 0);
}

// The C declaration of the record against the C++ one, field by field, and a
// record built through the C names read and written by the library.
TEST(XmpHeaderForC, DeclaresTheSameRecord) {
  // Eight slots, one per field the C helper reports, in the same order as the expected table
  // below.
  size_t offsets[8];
  EXPECT_EQ(XmpHeaderCLayout(offsets), sizeof(XmpMetadata));
  // The C++ side adds the offset of each enclosing struct to the offset of the field inside it, so
  // the sums give absolute offsets comparable with the C ones.
  const size_t color = offsetof(XmpMetadata, VideoAlpha) + offsetof(XmpVideoAlpha, PremultipliedColor);
  const size_t expected[8] = {
      offsetof(XmpMetadata, Flags),
      offsetof(XmpMetadata, Duration) + offsetof(XmpTime, Value),
      offsetof(XmpMetadata, Duration) + offsetof(XmpTime, ScaleNumerator),
      offsetof(XmpMetadata, Duration) + offsetof(XmpTime, ScaleDenominator),
      offsetof(XmpMetadata, VideoAlpha) + offsetof(XmpVideoAlpha, Mode),
      color + offsetof(XmpColorant, Mode),
      color + offsetof(XmpColorant, Type),
      color + offsetof(XmpColorant, Components),
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(offsets[i], expected[i]) << "field " << i;

  // These are the values the C helper sets through C names, so the packet it dumps must equal this
  // C++ dump byte for byte.
  const XmpMetadata meta =
      Record(48000, 1, 24000, XmpAlphaPremultiplied, Cmyk(0.5f, 0.25f, 0.125f, 1.0f));
  const std::string expectedPacket = DumpXmpMetadata(meta, 1);
  char packet[2048];
  XmpMetadata back;
  // 2048 bytes leave room for this packet. The helper returns the dump length only when the dump
  // fitted and the load succeeded, so a mismatch also catches -2.
  ASSERT_EQ(XmpRoundTripFromC(packet, sizeof packet, &back), static_cast<int>(expectedPacket.size()));
  EXPECT_EQ(std::string(packet), expectedPacket);
  XmpMetadata expectedBack = meta;
  // Flags come from the loader, not from the record that was written: Present because a
  // description was found, and Signed because the packet was dumped with the signature.
  expectedBack.Flags = XmpFlagPresent | XmpFlagSigned;
  EXPECT_EQ(Describe(back), Describe(expectedBack));
}

}  // namespace
