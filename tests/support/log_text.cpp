/*
 * Decodes log files as UTF-16 little-endian and splits their text into record lines. ReadLogText
 * drops the leading mark, Lines splits on "\r\n" and removes any marks inside, and MessageOf cuts
 * off the record header.
 */
#include "support/log_text.h"

#include <algorithm>

#include "support/temp_dir.h"

namespace qktest {

std::wstring LogUnits(const std::vector<unsigned char>& bytes) {
  std::wstring text(bytes.size() / 2, L'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return text;
}

std::wstring ReadUnits(const std::filesystem::path& file) { return LogUnits(ReadBytes(file)); }

std::wstring ReadLogText(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return {};
  std::wstring text = ReadUnits(file);
  if (!text.empty() && text[0] == L'\xFEFF') text.erase(0, 1);
  return text;
}

std::wstring ReadProcessLog(const std::filesystem::path& dllFolder) {
  return ReadLogText(dllFolder / L"Log" / L"Log.txt");
}

std::vector<std::wstring> Lines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start < text.size()) {
    // A last line without "\r\n" runs to the end. Text ending in "\r\n" gives no empty final line,
    // because start then equals the size.
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    line.erase(std::remove(line.begin(), line.end(), L'\xFEFF'), line.end());
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::wstring MessageOf(const std::wstring& line) {
  size_t close = line.find(L"]  ");
  // Skipping 3 steps past "]" and both spaces.
  return close == std::wstring::npos ? std::wstring() : line.substr(close + 3);
}

}  // namespace qktest
