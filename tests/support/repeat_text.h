// A piece of text repeated: the deep and long documents of the XML tests.
#pragma once

#include <string>

namespace qktest {

inline std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace qktest
