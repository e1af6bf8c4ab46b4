#include "xml/xml_screen.h"

#include <cstring>
#include <string>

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
  screen.utf8 = IsUtf8(text.data(), text.size());
  screen.encoding = screen.utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
  screen.accept = ParseDepth(text.c_str(), screen.encoding, kMaxXmlDepth) <= kMaxXmlDepth;
  return screen;
}
