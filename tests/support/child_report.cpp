/*
 * Prints and parses the name=value report lines of a scenario child. Report writes and flushes one
 * line per call. On the parent side, ReportLines splits captured output into pairs, and
 * ParseReport and ReportedValues reduce those to the last value per name or one name's values in
 * order.
 */
#include "support/child_report.h"

#include <windows.h>

#include <cstdio>
#include <sstream>

namespace qktest {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call, with no buffer, sizes the UTF-8 result; the second fills a string of exactly
  // that many bytes.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), bytes,
                      nullptr, nullptr);
  return out;
}

void Report(const char* name, const std::string& value) {
  printf("%s=%s\n", name, value.c_str());
  fflush(stdout);
}
void Report(const char* name, long long value) { Report(name, std::to_string(value)); }
void Report(const char* name, const std::wstring& value) { Report(name, Utf8(value)); }

std::vector<ReportLine> ReportLines(const std::string& output) {
  std::vector<ReportLine> reported;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a text-mode stdout
    size_t equals = line.find('=');
    // Lines with no '=' or an empty name are someone else's output. The value keeps everything
    // after the first '=', so "a=b=c" gives name "a" and value "b=c".
    if (equals == std::string::npos || equals == 0) continue;
    reported.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return reported;
}

std::map<std::string, std::string> ParseReport(const std::string& output) {
  std::map<std::string, std::string> figures;
  // Later lines overwrite earlier ones under the same name.
  for (auto& [name, value] : ReportLines(output)) figures[name] = value;
  return figures;
}

std::vector<std::string> ReportedValues(const std::string& output, const std::string& name) {
  std::vector<std::string> values;
  for (auto& line : ReportLines(output))
    if (line.first == name) values.push_back(line.second);
  return values;
}

}  // namespace qktest
