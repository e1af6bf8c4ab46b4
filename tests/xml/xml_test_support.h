// Helpers of the XML tests: interface strings, callers' output buffers, and
// fixture documents written to a test's own folder.
#pragma once

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "qk_xml.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

namespace xmltest {

using qktest::U;

inline std::wstring W(const unsigned short* text) {
  return text ? std::wstring(reinterpret_cast<const wchar_t*>(text)) : std::wstring();
}

// A caller's buffer of 4096 units and a guard behind it, filled with a marker
// so that what was written, and what was not, can be seen.
class Out {
 public:
  static constexpr unsigned short kMarker = 0xBEEF;
  static constexpr size_t kUnits = 4096;
  static constexpr size_t kGuard = 64;

  Out() : units_(kUnits + kGuard, kMarker) {}
  const unsigned short* get() const { return units_.data(); }
  // The text up to its terminator (the whole buffer if there is none).
  std::wstring text() const {
    size_t n = 0;
    while (n < kUnits && units_[n] != 0) ++n;
    return std::wstring(units_.begin(), units_.begin() + static_cast<long>(n));
  }
  bool untouched() const {
    for (unsigned short u : units_)
      if (u != kMarker) return false;
    return true;
  }
  bool guardIntact() const {
    for (size_t i = kUnits; i < units_.size(); ++i)
      if (units_[i] != kMarker) return false;
    return true;
  }

 private:
  std::vector<unsigned short> units_;
};

// Writes the bytes to a file in dir and loads it.
inline int LoadBytes(XMLParse& parse, const qktest::TempDir& dir, const std::string& bytes,
                     const wchar_t* name = L"fixture.xml") {
  std::wstring path = (dir / name).wstring();
  qktest::WriteText(path, bytes);
  return parse.Load(U(path));
}

// The text in the system ANSI code page, and whether every character of it
// has a place there.
inline std::string ToAnsi(const std::wstring& text, bool* exact = nullptr) {
  BOOL usedDefault = FALSE;
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), ansi.data(), bytes,
                      nullptr, GetACP() == CP_UTF8 ? nullptr : &usedDefault);
  if (exact) *exact = !usedDefault;
  return ansi;
}

}  // namespace xmltest
