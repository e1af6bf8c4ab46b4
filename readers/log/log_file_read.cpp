/*
 * Streams one log file into a LogReader in fixed chunks, finishes the reader, and turns open, read
 * or reader-reported problems into a message.
 */
#include "readers/log/log_file_read.h"

#include <cstdint>
#include <fstream>
#include <vector>

bool ReadWholeLogFile(const std::filesystem::path& file, LogReader* reader, std::string* problem) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *problem = "cannot open the file";
    return false;
  }
  // One buffer for every file: fresh memory is slow to touch on some machines.
  static std::vector<char> buffer(1 << 20);
  for (;;) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::streamsize got = in.gcount();
    if (got > 0) reader->Feed(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(got));
    // A short last chunk sets the failure state at end of file; gcount still gives its bytes, so
    // they are fed before the loop breaks.
    if (!in) break;
  }
  // Finish runs even after a read error, so the reader still handles what it was given.
  unsigned problems = reader->Finish();
  if (in.bad()) {
    *problem = "read error";
    return false;
  }
  if (problems != 0) {
    *problem = DescribeLogProblems(problems);
    return false;
  }
  return true;
}
