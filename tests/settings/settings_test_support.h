// Helpers for the settings tests: wide strings at the interface, figures a
// scenario child reports to its parent, and the process log it leaves.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/wide_text.h"

namespace qktest {

// The NUL-terminated text in a buffer of the interface's units.
inline std::wstring Wide(const unsigned short* text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text));
}

// Child side: one "name=value" line on standard output (wide text as UTF-8).
void Report(const char* name, long long value);
void Report(const char* name, const std::string& value);
void Report(const char* name, const std::wstring& value);

// Parent side: the child's "name=value" lines; other output is skipped.
std::map<std::string, std::string> ParseReport(const std::string& output);

std::string Utf8(const std::wstring& text);

// The process log a scenario left beside its DLL copy (Log\Log.txt), without
// its byte-order mark; empty when there is none.
std::wstring ReadProcessLog(const std::filesystem::path& dllFolder);

// How many times `text` occurs in `haystack`.
size_t Count(const std::wstring& haystack, const std::wstring& text);

}  // namespace qktest
