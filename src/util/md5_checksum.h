// CMD5Checksum: the MD5 message digest of RFC 1321, in the RFC's reference
// design (update, 64-step block transform, finalisation). One object digests
// one message; it lives on the caller's stack and keeps nothing between uses.
#pragma once

#include <cstdint>

class CMD5Checksum {
 public:
  static constexpr int kDigestBytes = 16;
  static constexpr int kTextBytes = 33;  // 32 hex digits and the NUL

  CMD5Checksum();
  virtual ~CMD5Checksum() = default;

  CMD5Checksum(const CMD5Checksum&) = delete;
  CMD5Checksum& operator=(const CMD5Checksum&) = delete;

  // Adds length bytes to the message. Whole 64-byte blocks are transformed
  // straight from input; only a partial block is copied.
  void Update(const uint8_t* input, uint32_t length);

  // Pads the message, appends its bit length and emits the digest. The object
  // must not be updated afterwards.
  void Final(uint8_t digest[kDigestBytes]);

  // Final, written as 32 lower-case hexadecimal digits and a NUL.
  void FinalText(char text[kTextBytes]);

 private:
  static void Transform(uint32_t state[4], const uint8_t block[64]);

  uint8_t block_[64];  // the partial input block
  uint32_t count_[2];  // message length in bits, low word first
  uint32_t state_[4];  // A, B, C, D
};
