/*
 * Checks the log reader's filter: ParseTimeBound turns user text into a time bound kept at the
 * precision given, and LogFilter::Matches keeps an entry only when every criterion that is set
 * holds. Entries without a record header pass only a filter with nothing set.
 */
#include "readers/log/log_filter.h"

#include <gtest/gtest.h>

#include "log/log_entries.h"

namespace {

using qktest::RecordEntry;

TEST(LogFilter, ParsesTimeBoundsAtWholeFields) {
  struct Case {
    const char* text;
    const char* bound;  // null: refused
  };
  // A bound must end after a whole field: date, minutes, seconds or three-digit milliseconds. An
  // hour alone, unpadded fields, two-digit milliseconds or another separator are refused, and "T"
  // becomes a space.
  const Case cases[] = {
      {"2024-03-05", "2024-03-05"},
      {"2024-03-05 14:07", "2024-03-05 14:07"},
      {"2024-03-05T14:07:09", "2024-03-05 14:07:09"},
      {"2024-03-05 14:07:09.042", "2024-03-05 14:07:09.042"},
      {"2024-03-05 14", nullptr},
      {"2024-3-5", nullptr},
      {"2024-03-05 14:07:09.04", nullptr},
      {"2024-03-05x14:07", nullptr},
      {"14:07", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> bound = ParseTimeBound(c.text);
    if (c.bound == nullptr) {
      EXPECT_FALSE(bound) << c.text;
    } else {
      EXPECT_EQ(bound.value_or("(refused)"), c.bound) << c.text;
    }
  }
}

TEST(LogFilter, SelectsRecordsByThreadTimeAndText) {
  const LogEntry early = RecordEntry("2024-03-05 14:06:59.999", 1, "alpha");
  const LogEntry start = RecordEntry("2024-03-05 14:07:00.000", 2, "beta\nsecond line gamma");
  const LogEntry end = RecordEntry("2024-03-05 14:07:59.999", 1, "delta");
  const LogEntry late = RecordEntry("2024-03-05 14:08:00.000", 2, "epsilon");

  // A minute-precision bound covers the whole minute: 14:07:59.999 passes until "14:07", but
  // 14:08:00.000 does not.
  LogFilter byMinute;
  byMinute.since = "2024-03-05 14:07";
  byMinute.until = "2024-03-05 14:07";  // the whole minute
  EXPECT_FALSE(byMinute.Matches(early));
  EXPECT_TRUE(byMinute.Matches(start));
  EXPECT_TRUE(byMinute.Matches(end));
  EXPECT_FALSE(byMinute.Matches(late));

  LogFilter byThread;
  byThread.thread = 2;
  EXPECT_FALSE(byThread.Matches(early));
  EXPECT_TRUE(byThread.Matches(start));

  LogFilter byText;
  byText.grep = "gamma";  // on a further line of the message
  EXPECT_TRUE(byText.Matches(start));
  EXPECT_FALSE(byText.Matches(late));
  byText.grep = "[1]";  // the header counts too
  EXPECT_TRUE(byText.Matches(end));

  LogFilter all;
  EXPECT_TRUE(all.Matches(early));
  // The copy keeps thread 2, so both criteria must hold: late (thread 2, epsilon) passes, while
  // start fails on its text.
  LogFilter both = byThread;
  both.grep = "epsilon";
  EXPECT_TRUE(both.Matches(late));
  EXPECT_FALSE(both.Matches(start));
}

TEST(LogFilter, ShowsEntriesWithoutHeaderOnlyWhenNothingIsSelected) {
  LogEntry banner;
  banner.kind = LogEntryKind::Banner;
  banner.text = "-------------------Your System-------------------\n";
  LogEntry memory;
  memory.kind = LogEntryKind::MemoryStatus;
  memory.text = "Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)\n";
  LogFilter none;
  EXPECT_TRUE(none.Matches(banner));
  EXPECT_TRUE(none.Matches(memory));
  LogFilter grep;
  grep.grep = "Memory";
  // Though its text holds "Memory", an entry without a header fails any set grep.
  EXPECT_FALSE(grep.Matches(memory));
  EXPECT_FALSE(grep.Matches(banner));
}

}  // namespace
