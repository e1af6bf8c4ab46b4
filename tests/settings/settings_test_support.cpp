#include "settings_test_support.h"

#include <windows.h>

#include <cstdio>
#include <sstream>

#include "support/temp_dir.h"

namespace qktest {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes,
                      nullptr, nullptr);
  return out;
}

void Report(const char* name, const std::string& value) {
  printf("%s=%s\n", name, value.c_str());
}
void Report(const char* name, long long value) { Report(name, std::to_string(value)); }
void Report(const char* name, const std::wstring& value) { Report(name, Utf8(value)); }

std::map<std::string, std::string> ParseReport(const std::string& output) {
  std::map<std::string, std::string> figures;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    figures[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return figures;
}

std::wstring ReadProcessLog(const std::filesystem::path& dllFolder) {
  std::filesystem::path file = dllFolder / L"Log" / L"Log.txt";
  if (!std::filesystem::exists(file)) return {};
  std::vector<unsigned char> bytes = ReadBytes(file);
  std::wstring text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8);
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  return text;
}

size_t Count(const std::wstring& haystack, const std::wstring& text) {
  size_t count = 0;
  for (size_t at = haystack.find(text); at != std::wstring::npos;
       at = haystack.find(text, at + text.size()))
    ++count;
  return count;
}

}  // namespace qktest
