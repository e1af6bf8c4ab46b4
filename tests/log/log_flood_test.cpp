/*
 * Checks the flood counter of log records: MaskRecordText turns numbers into "#" and cuts long
 * text at a character start, and RecordMessage strips a record's header. FloodCollector groups
 * records by masked message, keeping a count, the first and last time and a bounded list of
 * threads, and ranks the groups by count under a bound on distinct texts.
 */
#include "readers/log/log_flood.h"

#include <gtest/gtest.h>

#include "log/log_entries.h"

namespace {

using qktest::RecordEntry;

TEST(LogFlood, MasksNumbersWordByWord) {
  // A word that reads as hex and holds a digit is masked whole ("1f40", "deadbeef0", "3d"), while
  // one without a digit ("cafe") stays; elsewhere each digit run alone becomes "#", so "v2beta"
  // keeps its letters and "0.75" its dot.
  struct Case {
    const char* message;
    const char* masked;
  } const kCases[] = {
      {"worker record 12", "worker record #"},
      {"at 0x7ffe1234 and 0XAB", "at # and #"},
      {"hex 1f40 deadbeef0 cafe add", "hex # # cafe add"},
      {"thread7 v2beta 3d", "thread# v#beta #"},
      {"size=1024, ratio 0.75%", "size=#, ratio #.#%"},
      {"Log.4242.txt", "Log.#.txt"},
      {"0x", "#x"},                          // no digits after the prefix: a word
      {"0xg1", "#xg#"},                      // not hex: its digit runs masked
      {"line one 1\nline two 2", "line one #\nline two #"},
      {"caf\xC3\xA9 42 \xF0\x9F\x98\x80", "caf\xC3\xA9 # \xF0\x9F\x98\x80"},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(MaskRecordText(c.message), c.masked) << c.message;
}

TEST(LogFlood, CutsLongTextsAtACharacterStart) {
  // The first "é" takes bytes kFloodTextBytes-1 and kFloodTextBytes, so a cut at kFloodTextBytes
  // would split it; the whole character is dropped and kFloodTextBytes-1 bytes remain.
  std::string message(kFloodTextBytes - 1, 'a');
  message += "\xC3\xA9\xC3\xA9";  // the first two-byte character straddles the cut
  std::string masked = MaskRecordText(message);
  EXPECT_EQ(masked, std::string(kFloodTextBytes - 1, 'a'));
  EXPECT_EQ(MaskRecordText(std::string(3 * kFloodTextBytes, 'b')).size(), kFloodTextBytes);
}

TEST(LogFlood, FindsTheMessageAfterTheHeader) {
  // The message starts after the header's own "]  ", so a later "]  " stays in it; text with no
  // header comes back without its line end.
  EXPECT_EQ(RecordMessage(RecordEntry("2024-03-05 14:07:08.000", -3, "x ]  y")), "x ]  y");
  EXPECT_EQ(RecordMessage(RecordEntry("2024-03-05 14:07:08.000", 12, "")), "");
  LogEntry other;
  other.text = "no header\n";
  EXPECT_EQ(RecordMessage(other), "no header");
}

TEST(LogFlood, CountsMaskedTextsWithTimesAndThreads) {
  // The banner is not counted; "tick 1", "tick 2" and "tick 0x30" all mask to "tick #", giving
  // count 3, the first and last of their times, and threads 7 and 9 once each.
  FloodCollector collector;
  LogEntry banner;
  banner.kind = LogEntryKind::Banner;
  banner.text = "Processor:\t42\n";
  collector.Add(banner);
  collector.Add(RecordEntry("2024-03-05 14:07:08.000", 7, "tick 1"));
  collector.Add(RecordEntry("2024-03-05 14:07:09.000", 3, "once 5"));
  collector.Add(RecordEntry("2024-03-05 14:07:10.000", 9, "tick 2"));
  collector.Add(RecordEntry("2024-03-05 14:07:11.000", 7, "tick 0x30"));
  collector.Add(RecordEntry("2024-03-05 14:07:12.000", 8, "twice"));
  collector.Add(RecordEntry("2024-03-05 14:07:13.000", 8, "twice"));
  std::vector<FloodText> top = collector.Top(20);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].text, "tick #");
  EXPECT_EQ(top[0].count, 3u);
  EXPECT_EQ(top[0].first, "2024-03-05 14:07:08.000");
  EXPECT_EQ(top[0].last, "2024-03-05 14:07:11.000");
  EXPECT_EQ(top[0].threads, (std::vector<int64_t>{7, 9}));
  EXPECT_EQ(top[1].text, "twice");
  EXPECT_EQ(top[1].count, 2u);
  EXPECT_EQ(top[2].text, "once #");
  EXPECT_EQ(collector.Top(1).size(), 1u);
  EXPECT_EQ(collector.dropped(), 0u);
}

TEST(LogFlood, KeepsAtMostSoManyThreadsPerText) {
  // Threads arrive in falling order, yet the kept list comes out sorted, stops at
  // kFloodThreadsKept and sets moreThreads.
  FloodCollector collector;
  for (int64_t thread = 0; thread < static_cast<int64_t>(kFloodThreadsKept) + 3; ++thread)
    collector.Add(RecordEntry("2024-03-05 14:07:08.000", 100 - thread, "same"));
  FloodText top = collector.Top(1).at(0);
  EXPECT_EQ(top.threads.size(), kFloodThreadsKept);
  EXPECT_TRUE(top.moreThreads);
  EXPECT_TRUE(std::is_sorted(top.threads.begin(), top.threads.end()));
}

TEST(LogFlood, KeepsTheFloodWhenDistinctTextsOverflowTheBound) {
  const size_t kept = 16;
  FloodCollector collector(kept);
  // A flood among many texts seen once each (words without digits, so that
  // the mask keeps them apart).
  auto word = [](size_t n) {
    // Writes n in base 20 with the letters g to z, none of them a digit or hex letter, so the mask
    // keeps each text distinct; 21 gives "hh".
    std::string text;
    for (; n > 0 || text.empty(); n /= 20) text += static_cast<char>('g' + n % 20);
    return text;
  };
  // Over 160 rounds "flood #" comes 160 times and "often" 40 times, and 160 distinct singles
  // overflow the bound of 16, so some are dropped while the two frequent texts survive.
  for (size_t i = 0; i < 10 * kept; ++i) {
    collector.Add(RecordEntry("2024-03-05 14:07:08.000", 1, "flood " + std::to_string(i)));
    collector.Add(RecordEntry("2024-03-05 14:07:08.000", 2, "single " + word(i)));
    if (i % 4 == 0) collector.Add(RecordEntry("2024-03-05 14:07:08.000", 3, "often"));
  }
  std::vector<FloodText> top = collector.Top(3);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].text, "flood #");
  EXPECT_EQ(top[0].count, 10 * kept);
  EXPECT_EQ(top[1].text, "often");
  EXPECT_EQ(top[1].count, 10 * kept / 4);
  EXPECT_EQ(top[2].count, 1u);
  EXPECT_GT(collector.dropped(), 0u);
  EXPECT_LE(collector.Top(1000).size(), kept);
}

}  // namespace
