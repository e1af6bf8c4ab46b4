/*
 * Counts non-overlapping occurrences, resuming each search after the whole match: L"aa" occurs
 * twice in L"aaaa".
 */
#include "settings_test_support.h"

namespace qktest {

size_t Count(const std::wstring& haystack, const std::wstring& text) {
  size_t count = 0;
  for (size_t at = haystack.find(text); at != std::wstring::npos;
       at = haystack.find(text, at + text.size()))
    ++count;
  return count;
}

}  // namespace qktest
