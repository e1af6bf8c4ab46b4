#include "xml/xml_text.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "base/wide_string.h"
#include "format/utf16_to_utf8.h"
#include "xml/xml_utf8.h"

namespace {

void AppendUtf8(const wchar_t* units, size_t count, std::string* out) {
  // UTF-16 units lie in memory as little-endian bytes on Windows.
  AppendUtf16LeAsUtf8(reinterpret_cast<const uint8_t*>(units), count, out);
}

}  // namespace

bool ToDocumentText(const unsigned short* text, size_t maxBytes, DocumentText* out) {
  if (text == nullptr) {
    out->bytes[0] = '\0';
    return true;
  }
  const wchar_t* wide = AsWide(text);
  const size_t units = wcsnlen(wide, kConvertUnits);
  // wcsnlen stops at kConvertUnits, so a count that reaches it means no terminator was found
  // within the limit, and the text is refused before any conversion.
  if (units >= static_cast<size_t>(kConvertUnits)) return false;
  std::string utf8;
  AppendUtf8(wide, units, &utf8);
  // Both limits count the terminator: with maxBytes 128, a name of 127 UTF-8 bytes fits and one of
  // 128 is refused.
  if (utf8.size() + 1 > maxBytes || utf8.size() + 1 > sizeof out->bytes) return false;
  std::memcpy(out->bytes, utf8.c_str(), utf8.size() + 1);
  return true;
}

bool ToInterfaceText(const char* text, const unsigned short* out) {
  if (out == nullptr) return false;
  auto* units = reinterpret_cast<char16_t*>(const_cast<unsigned short*>(out));
  // 4095 units never take more than three bytes each: the rest of a long
  // text need not even be measured.
  const size_t bytes = strnlen(text, 3 * static_cast<size_t>(kConvertUnits));
  // One unit is kept back for the terminator written next.
  const size_t written = DecodeUtf8(text, bytes, units, kConvertUnits - 1);
  units[written] = u'\0';
  return true;
}

std::string AnsiTextToUtf8(const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) return text;
  const int size = static_cast<int>(text.size());
  // This first call only measures the UTF-16 length; a failure or a different count on the second
  // call keeps the original bytes.
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return text;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), units) != units) return text;
  std::string utf8;
  AppendUtf8(wide.data(), wide.size(), &utf8);
  return utf8;
}
