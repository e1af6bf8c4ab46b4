// QKBase64Decode on any text with any length argument, into a buffer of
// exactly the documented size; and encode then decode gives the bytes back.
// Input: 4 bytes of length argument, then the bytes. The text is handed over
// as a caller would: with a length of 0 or more that fits the bytes, exactly
// that many characters and nothing behind them; otherwise (-1, or a length
// past the bytes) the bytes up to their first NUL and the terminator.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "exact_input.h"
#include "fuzz_check.h"
#include "qk_util.h"

namespace {

void DecodeAnything(int length, const uint8_t* bytes, size_t size) {
  const char* chars = reinterpret_cast<const char*>(bytes);
  // With a length that fits the bytes, exactly that many characters (NULs
  // included); else the text up to its first NUL, terminated. A length below
  // -1 reads nothing: no character at all.
  size_t given = 0;
  bool terminated = false;
  if (length >= 0 && static_cast<size_t>(length) <= size) {
    given = static_cast<size_t>(length);
  } else if (length >= -1) {
    given = strnlen(chars, size);
    terminated = true;
  }
  const ExactBlock<char> in(chars, given, terminated);
  const size_t n = strnlen(chars, given);  // the characters decoded
  // It writes at most 3 bytes per 4 characters, then one 0 byte.
  const size_t room = (n + 3) / 4 * 3 + 1;
  std::unique_ptr<unsigned char[]> exact(new unsigned char[room]);
  const int written = QKBase64Decode(exact.get(), in.get(), length);
  FUZZ_CHECK(written >= 0 && static_cast<size_t>(written) < room);
  FUZZ_CHECK(exact[written] == 0);
  if (n == 0) FUZZ_CHECK(written == 0);
}

void RoundTrip(const uint8_t* bytes, size_t size) {
  const int length = static_cast<int>(size);
  const size_t textSize = (size + 2) / 3 * 4;
  std::unique_ptr<char[]> text(new char[textSize + 1]);
  const int chars = QKBase64Encode(text.get(), bytes, length);
  FUZZ_CHECK(chars >= 0 && static_cast<size_t>(chars) == textSize);
  FUZZ_CHECK(text[textSize] == '\0' && std::strlen(text.get()) == textSize);

  std::unique_ptr<unsigned char[]> back(new unsigned char[textSize / 4 * 3 + 1]);
  // The encoder's text and its terminator, exactly.
  const ExactBlock<char> exactText = ExactText(text.get(), textSize);
  const int decoded = QKBase64Decode(back.get(), exactText.get(), -1);
  FUZZ_CHECK(decoded >= 0 && static_cast<size_t>(decoded) == size);
  FUZZ_CHECK(size == 0 || std::memcmp(back.get(), bytes, size) == 0);
  FUZZ_CHECK(back[size] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  int32_t length;
  std::memcpy(&length, data, sizeof length);
  data += 4;
  size -= 4;
  DecodeAnything(length, data, size);
  RoundTrip(data, size);
  return 0;
}
