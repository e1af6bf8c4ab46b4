// qklog md5: digests in md5sum's format, and checking a list as md5sum -c does.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "command_line.h"
#include "commands.h"
#include "file_digest.h"
#include "input_file.h"
#include "output.h"
#include "progress_line.h"
#include "qk_util.h"

namespace {

// Printed for --help.
const char kUsage[] =
    "usage: qklog md5 [FILE...]      (no FILE, or -: standard input)\n"
    "       qklog md5 -c LIST\n"
    "Prints \"<digest>  <name>\" lines as md5sum does, with the library's MD5; -c\n"
    "reads such lines (\"<digest> *<name>\" too) and says OK or FAILED for each.\n"
    "Exit: 0 all digested or all matching, 1 a mismatch or a listed file missing,\n"
    "2 bad usage or unreadable input.\n";

constexpr uint64_t kStdinLimit = 0xFFFFFFFFull;  // GetDataMD5 takes a 32-bit length

// md5sum's escaping: a name holding "\" or a line feed is written with those
// escaped and the line starts with "\". On Windows "\" separates folders and
// names hold no line feeds, so names are written as they are.
#if defined(_WIN32)
constexpr const char* kEscaped = "\n";
#else
// Elsewhere both a backslash and a line feed trigger escaping.
constexpr const char* kEscaped = "\\\n";
#endif

// Without a character to escape, the line is "<digest>  <name>". With one, for example the name
// a\b on non-Windows, it is "\<digest>  a\\b".
std::string EscapedLine(const std::string& digest, const std::string& name) {
  if (name.find_first_of(kEscaped) == std::string::npos) return digest + "  " + name + "\n";
  std::string escaped;
  for (char c : name) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else {
      escaped += c;
    }
  }
  return "\\" + digest + "  " + escaped + "\n";
}

// "-" reads standard input into memory and digests it at once. Any other path is checked first,
// then digested by FileMd5 with a progress line. Failures set `status` and return false.
bool Digest(const std::string& path, std::string* digest, int* status) {
  if (path == "-") {
    std::string bytes;
    *status = ReadInputFile("-", kStdinLimit, &bytes);
    if (*status != kExitOk) return false;
    // 32 hex digits plus the terminating NUL.
    char text[33];
    GetDataMD5(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()), text);
    *digest = text;
    return true;
  }
  *status = CheckInputFile(path);
  if (*status != kExitOk) return false;
  std::error_code ec;
  uint64_t size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
  // An unknown size gives a total of 0, so no progress line is drawn.
  ProgressLine progress("md5", ec ? 0 : size, kLongFileBytes);
  bool read = FileMd5(path, digest, &progress);
  progress.Finish();  // before any message, which would land on its line
  if (!read) {
    ReportError(path, "cannot be read");
    *status = kExitBadInput;
    return false;
  }
  return true;
}

bool IsHexDigest(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Listed digests are lowered before the exact string comparison with the computed digest.
std::string LowerHex(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

int CheckList(const std::string& listPath) {
  std::string list;
  // The list is read whole and capped at 1 GiB.
  int status = ReadInputFile(listPath, 1ull << 30, &list);
  if (status != kExitOk) return status;
  std::istringstream lines(list);
  std::string text;
  int bad = 0, failed = 0, unreadable = 0, checked = 0;
  while (std::getline(lines, text)) {
    // A CR is stripped so that lists with CRLF line ends parse.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    bool escaped = !text.empty() && text[0] == '\\';
    if (escaped) text.erase(0, 1);
    // A line needs 32 hex digits, a space, then a space or '*', then a name starting at index 34.
    // The minimum length of 35 makes the name non-empty.
    if (text.size() < 35 || !IsHexDigest(text.substr(0, 32)) || text[32] != ' ' ||
        (text[33] != ' ' && text[33] != '*')) {
      ++bad;
      continue;
    }
    std::string expected = LowerHex(text.substr(0, 32));
    std::string name = text.substr(34);
    if (escaped) {
      std::string plain;
      for (size_t i = 0; i < name.size(); ++i) {
        // "\n" becomes a line feed and "\\" a backslash. A backslash before any other character is
        // dropped, and a trailing lone backslash is kept.
        if (name[i] == '\\' && i + 1 < name.size()) {
          ++i;
          plain += name[i] == 'n' ? '\n' : name[i];
        } else {
          plain += name[i];
        }
      }
      name = plain;
    }
    // `checked` counts every well-formed line, including those whose file cannot be read.
    ++checked;
    std::string digest;
    int fileStatus = kExitOk;
    // Digest may already have printed the reason on stderr before this line on stdout.
    if (!Digest(name, &digest, &fileStatus)) {
      Print(name + ": FAILED open or read\n");
      ++unreadable;
    } else if (digest != expected) {
      Print(name + ": FAILED\n");
      ++failed;
    } else {
      Print(name + ": OK\n");
    }
  }
  // Standard output is flushed before the summaries on stderr, so the OK and FAILED lines come
  // first when both go to one terminal.
  FlushOutput();
  if (checked == 0) {
    ReportError(listPath, "no properly formatted MD5 checksum lines found");
    return kExitBadInput;
  }
  if (bad > 0) ReportError(listPath, std::to_string(bad) + " line(s) improperly formatted");
  if (unreadable > 0) ReportError(listPath, std::to_string(unreadable) + " listed file(s) could not be read");
  if (failed > 0) ReportError(listPath, std::to_string(failed) + " computed checksum(s) did NOT match");
  // Badly formatted lines alone leave the exit code at 0, as long as at least one line was
  // checked.
  return (failed > 0 || unreadable > 0) ? kExitNoMatch : kExitOk;
}

}  // namespace

int Md5Command(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("md5", args, {"-c", "--check"}, {}, kUsage, &line, &exitCode)) return exitCode;
  if (line.Has("-c") || line.Has("--check")) {
    if (!line.positional.empty()) {
      ReportError("md5", "-c takes one LIST and no FILE");
      return kExitBadInput;
    }
    // If both -c and --check are given, -c is used.
    return CheckList(line.Has("-c") ? line.Value("-c") : line.Value("--check"));
  }
  std::vector<std::string> files = line.positional;
  if (files.empty()) files.push_back("-");
  int status = kExitOk;
  for (const std::string& path : files) {
    std::string digest;
    int fileStatus = kExitOk;
    if (Digest(path, &digest, &fileStatus)) {
      Print(EscapedLine(digest, path));
    } else {
      // A failed file raises the overall status to the worst seen, and the remaining files are
      // still digested.
      status = std::max(status, fileStatus);
    }
  }
  return status;
}
