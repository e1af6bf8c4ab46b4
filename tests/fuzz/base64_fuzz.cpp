// QKBase64Decode on any text with any length argument, into a buffer of
// exactly the documented size; and encode then decode gives the bytes back.
// Input: 4 bytes of length argument, then the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "qk_util.h"

namespace {

void DecodeAnything(int length, const std::string& text) {
  // The decoder looks at min(length, text length) characters (-1: all) and
  // writes at most 3 bytes per 4 of them, then one 0 byte.
  size_t n = text.size();
  if (length >= 0 && static_cast<size_t>(length) < n) n = static_cast<size_t>(length);
  if (length < -1) n = 0;
  const size_t room = (n + 3) / 4 * 3 + 1;
  std::unique_ptr<unsigned char[]> exact(new unsigned char[room]);
  const int written = QKBase64Decode(exact.get(), text.c_str(), length);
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
  const int decoded = QKBase64Decode(back.get(), text.get(), -1);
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
  // The text ends at its first NUL, as the decoder's caller hands it over.
  DecodeAnything(length, std::string(reinterpret_cast<const char*>(data), size).c_str());
  RoundTrip(data, size);
  return 0;
}
