#include "base/text_convert.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

#include "base/surrogate_cut.h"

namespace {

constexpr int kAnsiSourceLimit = 8193;  // bytes kept from an 8-bit source
constexpr int kWideSourceLimit = 4096;  // units kept from a UTF-16 source

// Length of the UTF-16 character starting at s[i]: 2 for a whole surrogate pair.
int WideCharLength(const wchar_t* s, int i, int length) {
  if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < length && s[i + 1] >= 0xDC00 &&
      s[i + 1] <= 0xDFFF)
    return 2;
  return 1;
}

}  // namespace

const wchar_t* AnsiToWide(wchar_t* destination, const char* source, int capacity) {
  if (source == nullptr) return L"";
  if (destination == nullptr || capacity <= 0) return L"";

  char copy[kAnsiSourceLimit + 1];
  size_t length = strnlen(source, kAnsiSourceLimit);
  memcpy(copy, source, length);
  copy[length] = '\0';

  // One UTF-16 unit per byte at most, so this always holds the whole result.
  wchar_t converted[kAnsiSourceLimit + 1];
  int units = MultiByteToWideChar(CP_ACP, 0, copy, -1, converted, kAnsiSourceLimit + 1);
  if (units <= 0) return destination;  // refused: destination as it was
  size_t textUnits = CutUnits(converted, static_cast<size_t>(units - 1),
                              static_cast<size_t>(capacity - 1));
  wmemcpy(destination, converted, textUnits);
  destination[textUnits] = L'\0';
  return destination;
}

const char* WideToAnsi(char* destination, const wchar_t* source, int capacity) {
  if (source == nullptr) return "";
  if (destination == nullptr || capacity <= 0) return "";

  int length = static_cast<int>(wcsnlen(source, kWideSourceLimit));
  // Up to 4 bytes per unit covers every code page, UTF-8 included.
  char converted[kWideSourceLimit * 4 + 1];
  int bytes = WideCharToMultiByte(CP_ACP, 0, source, length, converted, sizeof converted - 1,
                                  nullptr, nullptr);
  if (bytes < 0 || (bytes == 0 && length > 0)) return destination;
  if (bytes > capacity - 1) {
    // Cut at the last whole character that still fits.
    bytes = 0;
    for (int i = 0; i < length;) {
      int n = WideCharLength(source, i, length);
      int more = WideCharToMultiByte(CP_ACP, 0, source + i, n, nullptr, 0, nullptr, nullptr);
      if (bytes + more > capacity - 1) break;
      bytes += more;
      i += n;
    }
  }
  memcpy(destination, converted, bytes);
  destination[bytes] = '\0';
  return destination;
}
