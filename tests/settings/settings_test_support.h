// Helpers for the settings tests: wide strings at the interface and counts
// in a log (reports and log reading come from tests/support).
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/child_report.h"
#include "support/log_text.h"
#include "support/wide_text.h"

namespace qktest {

// The NUL-terminated text in a buffer of the interface's units.
inline std::wstring Wide(const unsigned short* text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text));
}

// How many times `text` occurs in `haystack`.
size_t Count(const std::wstring& haystack, const std::wstring& text);

}  // namespace qktest
