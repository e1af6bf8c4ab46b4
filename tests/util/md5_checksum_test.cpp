// Also covers data_md5.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qk_util.h"
#include "util/md5_checksum.h"

extern "C" int DigestFromC(const char* text, char* out);

namespace {

struct KnownDigest {
  std::string message;
  const char* digest;
};

std::vector<KnownDigest> KnownDigests() {
  return {
      // RFC 1321, appendix A.5 (test suite).
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Lengths at the padding boundaries, "a" repeated; digests from GNU coreutils md5sum.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
      {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
  };
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(GetDataMD5, KnownDigestsInExactlyThirtyThreeBytes) {
  for (const KnownDigest& known : KnownDigests()) {
    // Heap buffer of exactly 33 bytes: a longer write trips the sanitizer;
    // without one, the guard bytes after it must stay as they were.
    std::vector<char> out(CMD5Checksum::kTextBytes);
    std::vector<char> guarded(CMD5Checksum::kTextBytes + 8, '#');
    EXPECT_EQ(GetDataMD5(Bytes(known.message), static_cast<unsigned>(known.message.size()),
                         out.data()), 1);
    EXPECT_EQ(GetDataMD5(Bytes(known.message), static_cast<unsigned>(known.message.size()),
                         guarded.data()), 1);
    EXPECT_STREQ(out.data(), known.digest) << "length " << known.message.size();
    EXPECT_STREQ(guarded.data(), known.digest);
    EXPECT_EQ(std::string(guarded.begin() + CMD5Checksum::kTextBytes, guarded.end()),
              std::string(8, '#'));
  }
}

// The block buffer: any split of the message into updates gives its digest.
TEST(CMD5Checksum, PiecewiseUpdatesGiveTheKnownDigest) {
  for (const KnownDigest& known : KnownDigests()) {
    for (size_t piece : {1, 3, 7, 55, 63, 64, 65, 100}) {
      CMD5Checksum md5;
      for (size_t at = 0; at < known.message.size(); at += piece) {
        size_t n = std::min(piece, known.message.size() - at);
        md5.Update(Bytes(known.message) + at, static_cast<uint32_t>(n));
      }
      char text[CMD5Checksum::kTextBytes];
      md5.FinalText(text);
      EXPECT_STREQ(text, known.digest) << "length " << known.message.size() << " in pieces of "
                                       << piece;
    }
  }
}

// Past 2^32 bits the bit count carries into its high word, which the padding
// carries into the digest.
TEST(CMD5Checksum, MessageBeyondFourGigabitsCarriesTheBitCount) {
  std::vector<uint8_t> zeros(1 << 20, 0);
  CMD5Checksum md5;
  for (int mib = 0; mib < 513; ++mib) md5.Update(zeros.data(), static_cast<uint32_t>(zeros.size()));
  char text[CMD5Checksum::kTextBytes];
  md5.FinalText(text);
  // 513 MiB of zero bytes; digest from GNU coreutils md5sum.
  EXPECT_STREQ(text, "f3a8799d64129a6fd8a5aa56f199ac54");
}

TEST(GetDataMD5, NullArgumentsAreRefusedSafely) {
  char out[CMD5Checksum::kTextBytes];
  EXPECT_EQ(GetDataMD5(Bytes("abc"), 3, nullptr), 0);

  EXPECT_EQ(GetDataMD5(nullptr, 0, out), 1) << "no bytes at all is the empty message";
  EXPECT_STREQ(out, "d41d8cd98f00b204e9800998ecf8427e");

  EXPECT_EQ(GetDataMD5(nullptr, 5, out), 0);
  EXPECT_STREQ(out, "");
}

TEST(GetDataMD5, HeaderWorksFromC) {
  char out[CMD5Checksum::kTextBytes];
  EXPECT_EQ(DigestFromC("abc", out), 1);
  EXPECT_STREQ(out, "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321, appendix A.5
}

}  // namespace
