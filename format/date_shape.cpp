/*
 * Checks whether text opens with a shape, where each 'd' matches any ASCII digit and every other
 * character matches itself; one template serves both 8-bit and wide text.
 */
#include "format/date_shape.h"

namespace {

template <class Char>
bool StartsWith(std::basic_string_view<Char> text, std::string_view shape) {
  if (text.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    Char c = text[i];
    bool ok = shape[i] == 'd' ? c >= Char('0') && c <= Char('9')
                              : c == static_cast<Char>(static_cast<unsigned char>(shape[i]));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool StartsWithShape(std::string_view text, std::string_view shape) {
  return StartsWith(text, shape);
}

bool StartsWithShape(std::wstring_view text, std::string_view shape) {
  return StartsWith(text, shape);
}
