// Latin-1 to UTF-8: where the XML tests and fuzz target need a converter for
// text read byte by byte and have no ANSI code page (the native build), each
// byte is the code point of the same value.
#pragma once

#include <string>

namespace qktest {

inline std::string Latin1ToUtf8(const std::string& text) {
  std::string utf8;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

}  // namespace qktest
