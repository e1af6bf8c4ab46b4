/*
 * Checks that a path names a regular file, and reads a file or standard input whole up to a byte
 * limit. Every failure is reported on stderr and returned as kExitBadInput.
 */
#include "input_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "command_line.h"
#include "output.h"

namespace fs = std::filesystem;

int CheckInputFile(const std::string& path) {
  std::error_code ec;
  // With the error code form, any failure to stat the path shows up as "no such file".
  fs::file_status status = fs::status(fs::u8path(path), ec);
  if (!fs::exists(status)) {
    ReportError(path, "no such file");
  } else if (fs::is_directory(status)) {
    ReportError(path, "is a folder, not a file");
  } else if (!fs::is_regular_file(status)) {
    ReportError(path, "not a regular file");
  } else {
    return kExitOk;
  }
  return kExitBadInput;
}

int ReadInputFile(const std::string& path, uint64_t limit, std::string* bytes) {
  bytes->clear();
  if (path == "-") {
    PrepareBinaryInput();
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
      // The check comes before appending, so `bytes` never exceeds the limit. For example, with a
      // limit of 100, 80 bytes held and a 30-byte chunk, the input is refused.
      if (bytes->size() + got > limit) {
        ReportError("standard input", "more than " + std::to_string(limit) + " bytes");
        return kExitBadInput;
      }
      bytes->append(chunk, got);
    }
    if (std::ferror(stdin)) {
      ReportError("standard input", "read error");
      return kExitBadInput;
    }
    return kExitOk;
  }
  int status = CheckInputFile(path);
  if (status != kExitOk) return status;
  std::error_code ec;
  uintmax_t size = fs::file_size(fs::u8path(path), ec);
  // If the size cannot be read the check is skipped and reading goes ahead.
  if (!ec && size > limit) {
    ReportError(path, "too large (" + std::to_string(size) + " bytes; at most " + std::to_string(limit) + ")");
    return kExitBadInput;
  }
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in) {
    ReportError(path, "cannot open the file");
    return kExitBadInput;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Only badbit counts as a failure. Reaching the end of the file normally sets eofbit and
  // failbit, and those are accepted.
  if (in.bad()) {
    ReportError(path, "read error");
    return kExitBadInput;
  }
  return kExitOk;
}
