#include "xml/xml_text.h"

#include <windows.h>

#include <cwchar>

#include "base/wide_string.h"

bool ToDocumentText(const unsigned short* text, size_t maxBytes, DocumentText* out) {
  if (text == nullptr) {
    out->bytes[0] = '\0';
    return true;
  }
  const wchar_t* wide = AsWide(text);
  size_t units = wcsnlen(wide, kConvertUnits);
  if (units >= static_cast<size_t>(kConvertUnits)) return false;
  int needed = 0;
  if (units > 0) {
    needed = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(units), nullptr, 0, nullptr,
                                 nullptr);
    if (needed <= 0) return false;
  }
  if (static_cast<size_t>(needed) + 1 > maxBytes || needed + 1 > kConvertBytes) return false;
  WideToAnsi(out->bytes, wide, kConvertBytes);
  return true;
}

bool ToInterfaceText(const char* text, const unsigned short* out) {
  if (out == nullptr) return false;
  AnsiToWide(AsWide(const_cast<unsigned short*>(out)), text, kConvertUnits);
  return true;
}
