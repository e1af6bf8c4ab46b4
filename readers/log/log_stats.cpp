/*
 * Turns record times into milliseconds and minute counts on a civil calendar without zone, and
 * gathers a log's figures from entries fed one by one. Add parses each record's time with
 * RecordTimeMs, keeps the longest gaps in a short sorted list, and counts records per thread and
 * per minute through cached map pointers; RenderMinuteHistogram buckets the per-minute map and
 * labels each row with FormatMinute.
 */
#include "readers/log/log_stats.h"

#include <algorithm>
#include <cstdio>

#include "format/date_time_text.h"

namespace {

// Reads `digits` decimal digits starting at `at` without any check, so the text must hold digits
// there.
int Number(std::string_view text, size_t at, size_t digits) {
  int value = 0;
  for (size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counting the year from March puts the leap day last; 1970-01-01 becomes day 306 of year 1969,
  // and the sum below reaches exactly 719468 before the last subtraction, giving 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  // The era is floored for negative counts so days before 1970 map back correctly; this inverts
  // DaysFromCivil.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// Division rounded down rather than toward zero: FloorDiv(-1, 1440) is -1, so the minute before
// 1970 lands on the previous day.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Fixed positions: year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second 17-18,
// milliseconds 20-22.
int64_t RecordTimeMs(std::string_view time) {
  int64_t days = DaysFromCivil(Number(time, 0, 4), Number(time, 5, 2), Number(time, 8, 2));
  int64_t seconds = days * 86400 + Number(time, 11, 2) * 3600 + Number(time, 14, 2) * 60 + Number(time, 17, 2);
  return seconds * 1000 + Number(time, 20, 3);
}

std::string FormatMinute(int64_t minutes) {
  int64_t days = FloorDiv(minutes, 1440);
  int64_t inDay = minutes - days * 1440;
  int64_t y;
  int m, d;
  CivilFromDays(days, &y, &m, &d);
  DateTime time{y, m, d, static_cast<int>(inDay / 60), static_cast<int>(inDay % 60), 0, 0};
  char text[kDateTimeUnits];
  size_t n = PutDate(text, time, '-');
  text[n++] = ' ';
  n += PutHourMinute(text + n, time, ':');
  return std::string(text, n);
}

void LogStatsCollector::Add(const LogEntry& entry) {
  if (entry.kind == LogEntryKind::Banner) ++stats_.banners;
  if (entry.kind == LogEntryKind::MemoryStatus) ++stats_.memoryLines;
  if (entry.kind != LogEntryKind::Record) return;
  std::string_view time = entry.Time();
  int64_t ms = RecordTimeMs(time);
  // A gap needs a previous record, so the first record makes none; a time earlier than the last
  // one counts as a gap of 0.
  if (stats_.records > 0 && gapsKept_ > 0) {
    const int64_t milliseconds = std::max<int64_t>(0, ms - lastMs_);
    auto& gaps = stats_.longestGaps;
    // The list stays longest first: a new gap goes before the first shorter one, after any of
    // equal length; with two kept, [900, 300] and 500 become [900, 500, 300], then [900, 500].
    auto at = std::find_if(gaps.begin(), gaps.end(),
                           [milliseconds](const LogGap& kept) { return kept.milliseconds < milliseconds; });
    // Most records make no gap worth keeping: their times are not copied.
    if (at != gaps.end() || gaps.size() < gapsKept_) {
      gaps.insert(at, LogGap{stats_.last, std::string(time), milliseconds});
      if (gaps.size() > gapsKept_) gaps.pop_back();
    }
  }
  if (stats_.records == 0) stats_.first.assign(time);
  stats_.last.assign(time);
  lastMs_ = ms;
  ++stats_.records;
  // Records come in runs of one thread and one minute: the last counters are kept at hand.
  if (threadCount_ == nullptr || entry.thread != lastThread_) {
    threadCount_ = &stats_.perThread[entry.thread];
    lastThread_ = entry.thread;
  }
  ++*threadCount_;
  const int64_t minute = FloorDiv(ms, 60000);
  if (minuteCount_ == nullptr || minute != lastMinute_) {
    minuteCount_ = &stats_.perMinute[minute];
    lastMinute_ = minute;
  }
  ++*minuteCount_;
}

std::string RenderMinuteHistogram(const std::map<int64_t, uint64_t>& perMinute, size_t maxRows,
                                  size_t barWidth) {
  if (perMinute.empty() || maxRows == 0) return "";
  const int64_t first = perMinute.begin()->first;
  const int64_t last = perMinute.rbegin()->first;
  const int64_t span = last - first + 1;
  // Each row covers `bucket` minutes, rounded up: a span of 150 minutes with 60 rows allowed gives
  // buckets of 3 and 50 rows.
  const int64_t bucket = (span + static_cast<int64_t>(maxRows) - 1) / static_cast<int64_t>(maxRows);
  std::vector<uint64_t> counts(static_cast<size_t>((span + bucket - 1) / bucket), 0);
  for (const auto& [minute, count] : perMinute) counts[static_cast<size_t>((minute - first) / bucket)] += count;
  const uint64_t most = *std::max_element(counts.begin(), counts.end());
  std::string text;
  if (bucket > 1) text += "(" + std::to_string(bucket) + " minutes per row)\n";
  for (size_t row = 0; row < counts.size(); ++row) {
    char head[64];
    std::snprintf(head, sizeof head, "%s  %8llu ", FormatMinute(first + static_cast<int64_t>(row) * bucket).c_str(),
                  static_cast<unsigned long long>(counts[row]));
    text += head;
    // Rounded up, so every row with records shows at least one mark and the busiest row gets the
    // full width.
    size_t bar = most == 0 ? 0 : static_cast<size_t>((counts[row] * barWidth + most - 1) / most);
    text.append(bar, '#');
    text += '\n';
  }
  return text;
}
