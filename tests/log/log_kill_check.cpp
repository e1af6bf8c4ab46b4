// Checks a Log folder that the kill test's writers (log_kill_writer.cpp) left,
// through the log reader of tests/support. Prints each problem and exits 1 if
// there is any:
//   - every file starts with a byte-order mark (archives made by opening a
//     log that did not exist may be empty) and holds only whole records;
//   - no record is stored twice;
//   - in each thread of each writer, no number is missing below the highest
//     one stored (a record is written only after the one before returned);
//   - the clean runs named on the command line stored every record;
//   - no archive note is left;
//   - no log reached ten archives (the ten-archive rule would have deleted
//     records, and the check could not tell that from a loss).
//
//   log_kill_check <Log folder> <records per thread of a clean run> <clean tag>...
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/log_text.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kPadding(1500, L'.');
int problems = 0;

void Problem(const std::wstring& file, const std::string& what, const std::wstring& detail = L"") {
  if (++problems <= 20)
    printf("%ls: %s %ls\n", file.c_str(), what.c_str(), detail.substr(0, 80).c_str());
}

bool IsArchiveName(const std::wstring& name) {
  static const wchar_t kShape[] = L"dddd_dd_dd_dd_dd_dd_";
  if (name.size() <= 20) return false;
  for (size_t i = 0; i < 20; ++i)
    if (kShape[i] == L'd' ? !iswdigit(name[i]) : name[i] != kShape[i]) return false;
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  fs::path folder = argv[1];
  int cleanCount = _wtoi(argv[2]);
  std::map<std::wstring, int> stored;                  // "tag-thread-number" -> times
  std::map<std::wstring, std::set<int>> byThread;      // "tag-thread" -> numbers
  int files = 0;
  std::map<std::wstring, int> archives;  // live name -> its archives
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::wstring name = entry.path().filename().wstring();
    if (name.size() > 9 && name.compare(name.size() - 9, 9, L".rotation") == 0) {
      Problem(name, "an archive note is left");
      continue;
    }
    ++files;
    if (IsArchiveName(name)) ++archives[name.substr(20)];
    std::vector<unsigned char> bytes = qktest::ReadBytes(entry.path());
    if (bytes.empty() && IsArchiveName(name)) continue;
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
      Problem(name, "does not start with a byte-order mark");
    if (bytes.size() % 2 != 0) Problem(name, "has an odd length");
    std::wstring text = qktest::LogUnits(bytes);
    size_t lastEnd = text.rfind(L"\r\n");
    std::wstring tail = lastEnd == std::wstring::npos ? text : text.substr(lastEnd + 2);
    if (tail.find_first_not_of(L'\xFEFF') != std::wstring::npos) Problem(name, "ends in a cut line", tail);
    std::wstring whole = lastEnd == std::wstring::npos ? L"" : text.substr(0, lastEnd + 2);
    for (const std::wstring& line : qktest::Lines(whole)) {
      if (line.empty()) continue;  // the start and closing lines carry a line end of their own
      std::wstring message = qktest::MessageOf(line);
      if (line[0] != L'#' || message.empty()) {
        Problem(name, "holds a line that is not a record:", line);
        continue;
      }
      if (message[0] == L'>') continue;  // the process log's start and closing lines
      // K<tag>-t<thread>-n<number>-<padding>
      size_t t = message.find(L"-t"), n = message.find(L"-n"), pad = message.find(L'-', n + 2);
      if (message[0] != L'K' || t == std::wstring::npos || n == std::wstring::npos ||
          pad == std::wstring::npos || message.substr(pad + 1) != kPadding) {
        Problem(name, "holds a torn record:", message);
        continue;
      }
      std::wstring writer = message.substr(1, n - 1);  // "<tag>-t<thread>"
      int number = _wtoi(message.c_str() + n + 2);
      if (++stored[message.substr(0, pad)] == 2) Problem(name, "holds a record stored before:", message.substr(0, pad));
      byThread[writer].insert(number);
    }
  }
  for (const auto& [writer, numbers] : byThread) {
    int highest = *numbers.rbegin();
    if (static_cast<int>(numbers.size()) != highest + 1)
      Problem(writer, "misses records below its highest, " + std::to_string(highest) + ", stored: " +
                          std::to_string(numbers.size()));
  }
  for (int i = 3; i < argc; ++i)
    for (int thread = 0; thread < 2; ++thread) {
      std::wstring writer = std::wstring(argv[i]) + L"-t" + std::to_wstring(thread);
      auto found = byThread.find(writer);
      size_t count = found == byThread.end() ? 0 : found->second.size();
      if (count != static_cast<size_t>(cleanCount) ||
          (count > 0 && *found->second.rbegin() != cleanCount - 1))
        Problem(writer, "a clean run stored " + std::to_string(count) + " records");
    }
  for (const auto& [live, count] : archives)
    if (count >= 10) Problem(live, "has " + std::to_string(count) + " archives: the check cannot see past pruning");
  printf("%d files, %zu writer threads, %zu records, %d problems\n", files, byThread.size(),
         stored.size(), problems);
  return problems == 0 ? 0 : 1;
}
