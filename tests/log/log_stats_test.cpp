/*
 * Checks the log statistics helpers. RecordTimeMs turns a record's time text into milliseconds
 * since 1970, and FormatMinute prints a minute number back as text. LogStatsCollector takes
 * entries one by one, counting banners, records per thread, the first and last times, and the
 * longest gaps, and keeps a count per minute. RenderMinuteHistogram draws those counts as rows
 * with bars.
 */
#include "readers/log/log_stats.h"

#include <gtest/gtest.h>

#include "log/log_entries.h"

namespace {

using qktest::RecordEntry;

TEST(LogStats, ConvertsRecordTimesToMilliseconds) {
  EXPECT_EQ(RecordTimeMs("1970-01-01 00:00:00.000"), 0);
  // One day is 86400000 ms, plus 1 s and 2 ms gives 86401002.
  EXPECT_EQ(RecordTimeMs("1970-01-02 00:00:01.002"), 86401002);
  // 2024 is a leap year: 29 February lies between.
  EXPECT_EQ(RecordTimeMs("2024-03-01 00:00:00.000") - RecordTimeMs("2024-02-28 00:00:00.000"), 2 * 86400000LL);
  EXPECT_EQ(RecordTimeMs("2024-03-05 14:07:09.042"), 1709647629042LL);  // date -u -d ... +%s
  // Dividing by 60000 drops the seconds and milliseconds, so 14:07:09.042 prints as minute 14:07.
  EXPECT_EQ(FormatMinute(RecordTimeMs("2024-03-05 14:07:09.042") / 60000), "2024-03-05 14:07");
  EXPECT_EQ(FormatMinute(RecordTimeMs("1999-12-31 23:59:59.999") / 60000), "1999-12-31 23:59");
}

TEST(LogStats, CountsThreadsTimesGapsAndMinutes) {
  // Keeps only the two longest gaps, which is why the 1.5 s gap and the zero gap drop out.
  LogStatsCollector collector(2);
  LogEntry banner;
  banner.kind = LogEntryKind::Banner;
  collector.Add(banner);
  collector.Add(RecordEntry("2024-03-05 23:59:58.000", 7));
  collector.Add(RecordEntry("2024-03-05 23:59:59.500", 8));   // gap 1.5 s
  collector.Add(RecordEntry("2024-03-06 00:00:09.500", 7));   // gap 10 s, across midnight
  collector.Add(RecordEntry("2024-03-06 00:00:09.400", 7));   // the clock went back: gap 0
  collector.Add(RecordEntry("2024-03-06 00:03:09.400", 8));   // gap 3 min
  const LogStats& stats = collector.stats();
  EXPECT_EQ(stats.records, 5u);
  EXPECT_EQ(stats.banners, 1u);
  EXPECT_EQ(stats.perThread, (std::map<int64_t, uint64_t>{{7, 3}, {8, 2}}));
  EXPECT_EQ(stats.first, "2024-03-05 23:59:58.000");
  EXPECT_EQ(stats.last, "2024-03-06 00:03:09.400");
  ASSERT_EQ(stats.longestGaps.size(), 2u);
  EXPECT_EQ(stats.longestGaps[0].milliseconds, 180000);
  EXPECT_EQ(stats.longestGaps[0].from, "2024-03-06 00:00:09.400");
  EXPECT_EQ(stats.longestGaps[1].milliseconds, 10000);
  EXPECT_EQ(stats.longestGaps[1].to, "2024-03-06 00:00:09.500");

  // Minutes with no records still get a row. The bars scale to the largest count: 2 gives the full
  // four marks and 1 gives two.
  EXPECT_EQ(RenderMinuteHistogram(stats.perMinute, 60, 4),
            "2024-03-05 23:59         2 ####\n"
            "2024-03-06 00:00         2 ####\n"
            "2024-03-06 00:01         0 \n"
            "2024-03-06 00:02         0 \n"
            "2024-03-06 00:03         1 ##\n");
}

TEST(LogStats, GroupsLongSpansIntoWiderRows) {
  std::map<int64_t, uint64_t> perMinute = {{1000, 1}, {1001, 3}, {1009, 1}};
  // Ten minutes from 1000 to 1009 do not fit in 4 rows, so rows take 3 minutes each. Minutes 1000
  // to 1002 add up to 4, and 1009 alone gives 1. Minute 1000 is 16 h 40 min after 1970.
  EXPECT_EQ(RenderMinuteHistogram(perMinute, 4, 4),
            "(3 minutes per row)\n"
            "1970-01-01 16:40         4 ####\n"
            "1970-01-01 16:43         0 \n"
            "1970-01-01 16:46         0 \n"
            "1970-01-01 16:49         1 #\n");
  EXPECT_EQ(RenderMinuteHistogram({}, 4, 4), "");
}

}  // namespace
