// qklog dump list: the fault dumps of a folder, one line each.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "readers/dump/dump_analysis.h"
#include "reading.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: qklog dump list FOLDER\n"
    "One line per minidump (*.dmp) in FOLDER, by name: the process start time from\n"
    "the dump's name (else the dump's own UTC time), the process id, the exception's\n"
    "name and where it happened (module+offset), then the file name.\n"
    "Exit: 0 done, 1 no dump in the folder, 2 bad usage or a dump that cannot be read.\n";

// Formats seconds since 1970 as "YYYY-MM-DD hh:mm:ss UTC". Adding 719468 days counts from
// 0000-03-01, so years run March to February and a leap day falls last; months 1 and 2 belong to
// the next year. For 0: doe 135080, yoe 369, doy 306, mp 10, giving day 1, month 1, year 369 +
// 1600 + 1 = 1970.
std::string UtcTime(uint32_t seconds) {
  // Days since 1970 to a civil date (Howard Hinnant's algorithm).
  int64_t days = seconds / 86400, rest = seconds % 86400;
  days += 719468;
  int64_t era = days / 146097, doe = days - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
  int64_t year = yoe + era * 400 + (month <= 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

std::string DumpLine(const fs::path& path, const DumpFile& file) {
  const minidump::Minidump& dump = file.dump;
  // The start time in the dump's file name is preferred whenever the name matches its pattern; the
  // dump's own timestamp is the fallback.
  std::string time = file.name.matches ? file.name.startTime : UtcTime(dump.timeStamp);
  uint32_t pid = file.ProcessId();
  auto [what, where] = DescribeDumpFault(dump);
  // A process id of 0 shows as "?".
  return time + "  pid " + (pid != 0 ? std::to_string(pid) : std::string("?")) + "  " + what + "  " + where +
         "  " + path.filename().u8string() + (dump.problems.empty() ? "" : "  (damaged)") + "\n";
}

}  // namespace

int DumpListCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("dump list", args, {}, {}, kUsage, &line, &exitCode)) return exitCode;
  if (line.positional.size() != 1) {
    ReportError("dump list", "takes one FOLDER (see qklog dump list --help)");
    return kExitBadInput;
  }
  fs::path folder = fs::u8path(line.positional[0]);
  std::error_code ec;
  // The error_code forms keep a missing or unreadable path from throwing; it is reported as not a
  // folder.
  if (!fs::is_directory(folder, ec)) {
    ReportError(line.positional[0], "not a folder");
    return kExitBadInput;
  }
  std::vector<fs::path> dumps;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read is skipped and its error dropped; a listing error ends
    // the loop and then the command.
    if (it->is_regular_file(typeError) && IsDumpFileName(it->path())) dumps.push_back(it->path());
  }
  if (ec) {
    ReportError(line.positional[0], "cannot list the folder: " + ec.message());
    return kExitBadInput;
  }
  // Sorted so the lines come in file-name order, whatever order the directory gives.
  std::sort(dumps.begin(), dumps.end());
  int status = dumps.empty() ? kExitNoMatch : kExitOk;
  if (dumps.empty()) ReportError(line.positional[0], "holds no dump (*.dmp)");
  for (const fs::path& path : dumps) {
    DumpFile file;
    // An unreadable dump is left out of the list but turns the result to 2; a damaged one is still
    // listed, with its first problem on stderr.
    if (ReadDumpOrReport(path, &file) != kExitOk) {
      status = kExitBadInput;
      continue;
    }
    if (!file.dump.problems.empty()) {
      ReportError(path.u8string(), "damaged dump: " + file.dump.problems[0]);
      status = kExitBadInput;
    }
    Print(DumpLine(path, file));
  }
  return status;
}
