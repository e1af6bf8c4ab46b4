#include "xml/xml_screen.h"

#include <cstring>
#include <string>

namespace {

// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that
// cannot start one.
int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool IsUtf8(const char* data, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < size) {
    int length = Utf8SequenceLength(s[i]);
    if (length == 0 || size - i < static_cast<size_t>(length)) return false;
    for (int k = 1; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    // Second-byte ranges that rule out overlong forms, surrogates and values
    // past U+10FFFF.
    if (length > 2) {
      unsigned char lead = s[i], second = s[i + 1];
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
          (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return false;
    }
    i += static_cast<size_t>(length);
  }
  return true;
}

void NormaliseLineEndsInPlace(std::string* text) {
  const size_t nul = text->find('\0');
  if (nul != std::string::npos) text->resize(nul);
  // Whole runs between CRs at a time, moved down over what the CRs gave up;
  // a text without CR is left as it is.
  char* data = text->data();
  const size_t end = text->size();
  const void* cr = std::memchr(data, '\r', end);
  if (cr == nullptr) return;
  size_t in = static_cast<size_t>(static_cast<const char*>(cr) - data);
  size_t out = in;
  while (in < end) {  // data[in] is a CR
    data[out++] = '\n';
    ++in;
    if (in < end && data[in] == '\n') ++in;
    const void* next = std::memchr(data + in, '\r', end - in);
    const size_t stop = next ? static_cast<size_t>(static_cast<const char*>(next) - data) : end;
    std::memmove(data + out, data + in, stop - in);
    out += stop - in;
    in = stop;
  }
  text->resize(out);
}

std::string NormaliseLineEnds(const char* data, size_t size) {
  if (size == 0) return {};  // data may be null then
  std::string text(data, size);
  NormaliseLineEndsInPlace(&text);
  return text;
}

TiXmlEncoding SafeParseEncoding(const char* data, size_t size) {
  return IsUtf8(data, size) ? TIXML_ENCODING_UNKNOWN : TIXML_ENCODING_LEGACY;
}

XmlScreen ScreenXmlFile(const char* data, size_t size) {
  return ScreenXmlText(NormaliseLineEnds(data, size));
}

XmlScreen ScreenXmlText(const std::string& text) {
  XmlScreen screen;
  screen.encoding = SafeParseEncoding(text.data(), text.size());
  screen.accept = ParseDepth(text.c_str(), screen.encoding, kMaxXmlDepth) <= kMaxXmlDepth;
  return screen;
}
