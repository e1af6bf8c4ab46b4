// Reading what a log engine wrote: UTF-16 little-endian files, records ended
// by "\r\n", a byte-order mark where a file or an opening begins. Every test
// that looks into a log file reads it through these.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qktest {

// Bytes as UTF-16 units, low byte first (an odd last byte is dropped).
std::wstring LogUnits(const std::vector<unsigned char>& bytes);
// The file's bytes as UTF-16 units, its byte-order mark included.
std::wstring ReadUnits(const std::filesystem::path& file);
// The file's text without its leading byte-order mark; empty when the file
// is missing.
std::wstring ReadLogText(const std::filesystem::path& file);
// The process log a scenario left beside its DLL copy (Log\Log.txt), as
// ReadLogText gives it.
std::wstring ReadProcessLog(const std::filesystem::path& dllFolder);

// Splits the text of a log into its lines (without "\r\n"), dropping U+FEFF
// marks where a file or an opening begins.
std::vector<std::wstring> Lines(const std::wstring& text);
// The message of a record line: what follows "]  " after the header.
std::wstring MessageOf(const std::wstring& line);

}  // namespace qktest
