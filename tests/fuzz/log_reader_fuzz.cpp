// libFuzzer target: the log reader over any bytes, fed whole and in pieces
// whose size the input chooses: every entry must pass its checks, pieces must
// not change the entries, and Flush must not change the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "exact_input.h"
#include "fuzz_check.h"
#include "readers/log/log_filter.h"
#include "readers/log/log_reader.h"
#include "readers/log/log_stats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the piece size (1 to 256 bytes) of the rest.
  const size_t piece = static_cast<size_t>(data[0]) + 1;
  ++data;
  --size;

  LogStatsCollector stats;
  LogFilter filter;
  filter.since = "2024-03-05 14:07";
  filter.grep = "x";
  uint64_t entries = 0;
  std::string flushed;
  LogReader reader([&](const LogEntry& entry) {
    ++entries;
    flushed += entry.text;
    FUZZ_CHECK(!entry.text.empty() && entry.text.back() == '\n');
    if (entry.kind == LogEntryKind::Record) {
      int64_t thread = 0;
      FUZZ_CHECK(ParseRecordHeader(entry.text.data(), entry.text.size(), &thread));
      FUZZ_CHECK(thread == entry.thread);
      // A reopen's mark never survives at the start of a line.
      FUZZ_CHECK(entry.text.compare(0, 3, "\xEF\xBB\xBF") != 0);
    }
    filter.Matches(entry);
    stats.Add(entry);
  });
  std::vector<std::string> whole, pieces;
  LogReader wholeReader([&](const LogEntry& entry) { whole.push_back(entry.text); });
  LogReader pieceReader([&](const LogEntry& entry) { pieces.push_back(entry.text); });
  wholeReader.Feed(data, size);
  for (size_t at = 0; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    // Each piece alone in a block of its size: a read past a piece shows.
    const ExactBlock<unsigned char> chunk = ExactBytes(data + at, n);
    reader.Feed(chunk.get(), n);
    pieceReader.Feed(chunk.get(), n);
    if ((at / piece) % 3 == 2) reader.Flush();
  }
  FUZZ_CHECK(reader.Offset() == size);
  unsigned problems = reader.Finish();
  FUZZ_CHECK(wholeReader.Finish() == problems && pieceReader.Finish() == problems);
  FUZZ_CHECK((problems & kLogOddByteCount) == 0 || size % 2 == 1);
  FUZZ_CHECK(whole == pieces);
  std::string wholeText;
  for (const std::string& text : whole) wholeText += text;
  FUZZ_CHECK(flushed == wholeText);
  RenderMinuteHistogram(stats.stats().perMinute, 10, 20);
  return 0;
}
