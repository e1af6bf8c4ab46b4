// The one way a scenario child tells its parent test what it saw: lines
// "name=value" on its standard output, flushed as they are written so that
// they keep their order with anything else the process writes. The parent
// reads them back from ScenarioResult::output; any other output (from the
// DLL, a stand-in or the runtime) is skipped.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qktest {

// Child side: one "name=value" line (wide text as UTF-8).
void Report(const char* name, const std::string& value);
void Report(const char* name, long long value);
void Report(const char* name, const std::wstring& value);

using ReportLine = std::pair<std::string, std::string>;  // name, value

// Parent side: every report line in the order written (names may repeat).
std::vector<ReportLine> ReportLines(const std::string& output);
// Parent side: the last value reported under each name.
std::map<std::string, std::string> ParseReport(const std::string& output);
// Parent side: the values reported under `name`, in order.
std::vector<std::string> ReportedValues(const std::string& output, const std::string& name);

std::string Utf8(const std::wstring& text);

}  // namespace qktest
