/*
 * Renders the report's two inline SVG drawings as strings: records per minute by thread, and the
 * memory status samples over time. Both build a TimeAxis from the log's first record time and the
 * latest last-record time over all threads, so their x positions line up. Threads are merged into
 * at most kTimelineBands + 1 bands, and minutes are grouped into columns of equal whole minutes.
 * Gaps, bars and then the rotation, start and fault markers are appended in that order, so later
 * items paint over earlier ones.
 */
#include "report_svg.h"

#include <algorithm>
#include <cstdio>

#include "readers/log/log_stats.h"
#include "report_html_text.h"

namespace {

// Layout in SVG user units: the plot runs from kLeft to kWidth - kRight, with the labels left of
// kLeft.
constexpr double kWidth = 960, kLeft = 170, kRight = 10;
constexpr double kBandHeight = 22, kFileHeight = 12, kAxisHeight = 20;

// One decimal place: 12.34 gives "12.3".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

constexpr int kTickSteps = 4;  // five ticks: both ends and three between

// The label of a tick at `ms` when ticks lie `step` ms apart, in the unit that
// step needs so that no two labels are alike: "hh:mm" ("MM-DD hh:mm" for spans
// over a day), "hh:mm:ss" under ten minutes, tenths when ticks are under a
// second apart, milliseconds under a tenth.
std::string TickLabel(int64_t ms, int64_t span, int64_t step) {
  std::string label = FormatMinute(ms / 60000);  // "YYYY-MM-DD hh:mm"
  // substr(5) drops the year and substr(11) the whole date, leaving "MM-DD hh:mm" or "hh:mm".
  label = span > 86400000 ? label.substr(5) : label.substr(11);
  if (span >= 600000) return label;
  char seconds[16];
  int second = static_cast<int>(ms / 1000 % 60), milli = static_cast<int>(ms % 1000);
  // e.g. a span of 2000 ms has step 500, so labels end in ":ss.t"; a span of 200 has step 50 and
  // ends in ":ss.mmm".
  if (step >= 1000)
    std::snprintf(seconds, sizeof seconds, ":%02d", second);
  else if (step >= 100)
    std::snprintf(seconds, sizeof seconds, ":%02d.%d", second, milli / 100);
  else
    std::snprintf(seconds, sizeof seconds, ":%02d.%03d", second, milli);
  return label + seconds;
}

// Maps record times to x positions over the log's span.
class TimeAxis {
 public:
  // A span of at least one millisecond per tick step keeps the ticks apart.
  TimeAxis(int64_t firstMs, int64_t lastMs)
      : first_(firstMs), span_(std::max<int64_t>(lastMs - firstMs, kTickSteps)) {}
  // Times outside the span are clamped to its ends; e.g. with span 4000, a time 1000 ms after
  // first lands at 170 + 0.25 × 780 = 365.
  double X(int64_t ms) const {
    double at = static_cast<double>(std::clamp<int64_t>(ms - first_, 0, span_)) / static_cast<double>(span_);
    return kLeft + at * (kWidth - kLeft - kRight);
  }
  std::string Ticks(double top, double bottom) const {
    std::string svg;
    for (int i = 0; i <= kTickSteps; ++i) {
      // Offsets truncate: a span of 10 puts ticks at 0, 2, 5, 7 and 10 ms.
      int64_t ms = first_ + span_ * i / kTickSteps;
      std::string label = TickLabel(ms, span_, span_ / kTickSteps);
      double x = X(ms);
      svg += "<line class=\"tick\" x1=\"" + Number(x) + "\" x2=\"" + Number(x) + "\" y1=\"" + Number(top) +
             "\" y2=\"" + Number(bottom) + "\"/>";
      // The first label starts at its tick and the last ends at its tick, which keeps both inside
      // the drawing.
      svg += "<text x=\"" + Number(x) + "\" y=\"" + Number(bottom + 14) + "\" text-anchor=\"" +
             (i == 0 ? "start" : i == kTickSteps ? "end" : "middle") + "\">" + label + "</text>";
    }
    return svg;
  }

 private:
  int64_t first_, span_;
};

// "2024_03_05_14_07_09" as the record time "2024-03-05 14:07:09.000".
std::string StampTime(const std::string& stamp) {
  // Takes the 19-character stamp: the date's underscores become dashes, the time's become colons,
  // and milliseconds are zero.
  std::string time = stamp.substr(0, 10) + " " + stamp.substr(11, 8) + ".000";
  std::replace(time.begin(), time.begin() + 10, '_', '-');
  std::replace(time.begin() + 11, time.end(), '_', ':');
  return time;
}

// A vertical line of CSS class kind, with title escaped as its tooltip.
std::string Marker(const char* kind, double x, double top, double bottom, const std::string& title) {
  return "<line class=\"" + std::string(kind) + "\" x1=\"" + Number(x) + "\" x2=\"" + Number(x) + "\" y1=\"" +
         Number(top) + "\" y2=\"" + Number(bottom) + "\"><title>" + HtmlEscape(title) + "</title></line>";
}

struct Band {
  std::string label;
  std::map<int64_t, uint64_t> perMinute;
  uint64_t records = 0;
};

// Threads are ordered by record count, and the stable sort keeps ascending thread id among ties.
// The first kTimelineBands get bands of their own, labelled "[id]", and the rest are summed into
// one last band: e.g. 30 threads give 24 bands plus "6 more threads".
std::vector<Band> Bands(const LogReportModel& log) {
  std::vector<std::pair<int64_t, const ThreadFigures*>> threads;
  for (const auto& [id, figures] : log.threads()) threads.emplace_back(id, &figures);
  std::stable_sort(threads.begin(), threads.end(),
                   [](const auto& a, const auto& b) { return a.second->records > b.second->records; });
  std::vector<Band> bands;
  for (size_t i = 0; i < threads.size(); ++i) {
    if (i < kTimelineBands) {
      bands.push_back({"[" + std::to_string(threads[i].first) + "]", threads[i].second->perMinute,
                       threads[i].second->records});
      continue;
    }
    if (i == kTimelineBands) bands.push_back({std::to_string(threads.size() - i) + " more threads", {}, 0});
    // From kTimelineBands on, bands.back() is the shared band pushed just above.
    for (const auto& [minute, count] : threads[i].second->perMinute) bands.back().perMinute[minute] += count;
    bands.back().records += threads[i].second->records;
  }
  return bands;
}

}  // namespace

std::string TimelineSvg(const LogReportModel& log, const std::vector<const ReportFault*>& faults) {
  const LogStats& stats = log.stats();
  if (stats.records == 0) return "";
  const int64_t firstMs = RecordTimeMs(stats.first);
  int64_t lastMs = firstMs;
  // The axis ends at the latest last record of any thread.
  for (const auto& [id, thread] : log.threads()) lastMs = std::max(lastMs, RecordTimeMs(thread.last));
  TimeAxis axis(firstMs, lastMs);
  const int64_t firstMinute = firstMs / 60000;
  const int64_t minutes = lastMs / 60000 - firstMinute + 1;
  // Minutes per column, rounded up so that at most kTimelineColumns columns are needed: 301
  // minutes give bucket 2 and 151 columns.
  const int64_t bucket = (minutes + static_cast<int64_t>(kTimelineColumns) - 1) / static_cast<int64_t>(kTimelineColumns);
  std::vector<Band> bands = Bands(log);
  // Bucket counts per band, and the largest, which gives a full band.
  std::vector<std::map<int64_t, uint64_t>> columns(bands.size());
  // Starting at 1 keeps the height division below from dividing by zero.
  uint64_t most = 1;
  for (size_t b = 0; b < bands.size(); ++b) {
    for (const auto& [minute, count] : bands[b].perMinute) {
      // Columns count buckets from the first minute: with bucket 2, minute firstMinute + 5 falls
      // in column 2.
      uint64_t& column = columns[b][(minute - firstMinute) / bucket];
      column += count;
      most = std::max(most, column);
    }
  }
  const double bandsBottom = static_cast<double>(bands.size()) * kBandHeight;
  const double filesTop = bandsBottom + kAxisHeight + 6;
  const double height = filesTop + static_cast<double>(log.files().size()) * kFileHeight + 4;
  std::string svg = "<svg class=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) +
                    "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(height) +
                    "\" role=\"img\" aria-label=\"records per minute by thread\">";
  std::string bucketText = bucket == 1 ? "minute" : std::to_string(bucket) + " minutes";
  std::string bars;  // drawn over the gaps, so that the gaps do not hide them
  for (size_t b = 0; b < bands.size(); ++b) {
    double top = static_cast<double>(b) * kBandHeight;
    svg += "<text class=\"label\" x=\"4\" y=\"" + Number(top + 15) + "\">" + HtmlEscape(bands[b].label) + " " +
           std::to_string(bands[b].records) + "</text>";
    svg += "<rect class=\"band\" x=\"" + Number(kLeft) + "\" y=\"" + Number(top + 1) + "\" width=\"" +
           Number(kWidth - kLeft - kRight) + "\" height=\"" + Number(kBandHeight - 2) + "\"/>";
    // One path per band keeps the page small; the band's figures are its tooltip.
    std::string path;
    uint64_t busiest = 0;
    int64_t busiestMinute = 0;
    for (const auto& [column, count] : columns[b]) {
      // Heights scale against the busiest column of every band, so bands compare; a full column is
      // kBandHeight - 3 high, and any count is at least 1 high.
      double h = std::max(1.0, (kBandHeight - 3) * static_cast<double>(count) / static_cast<double>(most));
      int64_t minute = firstMinute + column * bucket;
      // The column covers its minutes, cut to the log's span at either end.
      double x1 = axis.X(std::max(minute * 60000, firstMs));
      // At least 1 wide, so that one column in a long log still shows.
      double width = std::max(1.0, axis.X(std::min((minute + bucket) * 60000, lastMs)) - x1);
      // Each column is a closed rectangle in path syntax: move to its top left, across, down, and
      // back.
      path += "M" + Number(x1) + " " + Number(top + kBandHeight - 1 - h) + "h" + Number(width) + "v" + Number(h) +
              "h-" + Number(width) + "z";
      // Strictly greater keeps the earliest of equally busy columns, since the map runs in column
      // order.
      if (count > busiest) {
        busiest = count;
        busiestMinute = minute;
      }
    }
    bars += "<path class=\"bar\" d=\"" + path + "\"><title>" + HtmlEscape(bands[b].label) + ": " +
           std::to_string(bands[b].records) + " records; the most, " + std::to_string(busiest) + ", in the " +
           bucketText + " from " + FormatMinute(busiestMinute) + "</title></path>";
  }
  svg += axis.Ticks(0, bandsBottom);
  // Each gap spans the full height of the bands, with its length in seconds to one decimal in its
  // tooltip.
  for (const LogGap& gap : stats.longestGaps) {
    if (gap.milliseconds <= 0) continue;
    double x1 = axis.X(RecordTimeMs(gap.from)), x2 = axis.X(RecordTimeMs(gap.to));
    svg += "<rect class=\"gap\" x=\"" + Number(x1) + "\" y=\"0\" width=\"" + Number(std::max(1.0, x2 - x1)) +
           "\" height=\"" + Number(bandsBottom) + "\"><title>gap of " + Number(gap.milliseconds / 1000.0) +
           " s: " + gap.from + " to " + gap.to + "</title></rect>";
  }
  svg += bars;
  for (const std::string& stamp : log.rotations())
    svg += Marker("rotation", axis.X(RecordTimeMs(StampTime(stamp))), 0, bandsBottom, "rotation, archive " + stamp);
  for (const ProcessStart& start : log.starts()) {
    // Entries for a banner alone, with processStart false, get no marker.
    if (start.processStart)
      svg += Marker("start", axis.X(RecordTimeMs(start.time)), 0, bandsBottom, "process start " + start.time);
  }
  for (const ReportFault* fault : faults) {
    // A fault without a time cannot be placed and is left out.
    if (fault->time.empty()) continue;
    svg += Marker("fault", axis.X(RecordTimeMs(fault->time)), 0, bandsBottom,
                  "fault " + fault->what + " in thread " + std::to_string(fault->thread) + ", " + fault->dumpName);
  }
  for (size_t i = 0; i < log.files().size(); ++i) {
    const ReportFile& file = log.files()[i];
    double top = filesTop + static_cast<double>(i) * kFileHeight;
    svg += "<text class=\"file-label\" x=\"4\" y=\"" + Number(top + 9) + "\">" + HtmlEscape(file.name) + "</text>";
    // A file without records gets only its name label.
    if (file.records == 0) continue;
    double x1 = axis.X(RecordTimeMs(file.first)), x2 = axis.X(RecordTimeMs(file.last));
    // At least 2 wide, so a file with one record still shows as a bar.
    svg += "<rect class=\"file\" x=\"" + Number(x1) + "\" y=\"" + Number(top + 2) + "\" width=\"" +
           Number(std::max(2.0, x2 - x1)) + "\" height=\"" + Number(kFileHeight - 4) + "\"><title>" +
           HtmlEscape(file.name) + ": " + std::to_string(file.records) + " records, " + file.first + " to " +
           file.last + "</title></rect>";
  }
  return svg + "</svg>";
}

std::string MemorySvg(const LogReportModel& log) {
  const std::vector<MemorySample>& samples = log.memory();
  // A record is needed as well, since the axis comes from the record times.
  if (samples.empty() || log.stats().records == 0) return "";
  int64_t firstMs = RecordTimeMs(log.stats().first), lastMs = firstMs;
  for (const auto& [id, thread] : log.threads()) lastMs = std::max(lastMs, RecordTimeMs(thread.last));
  TimeAxis axis(firstMs, lastMs);
  int64_t most = 1;
  // most is the largest used or total figure of any sample, and at least 1, so every point lies
  // inside the plot.
  for (const MemorySample& sample : samples)
    most = std::max({most, sample.physicalTotal, sample.pageFileTotal, sample.physicalUsed, sample.pageFileUsed});
  const double top = 10, plotHeight = 120, height = top + plotHeight + kAxisHeight + 4;
  // 0 MB is the plot's bottom and most its top: with most 8000, 2000 MB lands at 10 + 120 × 0.75 =
  // 100.
  auto y = [&](int64_t mb) { return top + plotHeight * (1.0 - static_cast<double>(mb) / static_cast<double>(most)); };
  std::string svg = "<svg class=\"memory\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth) +
                    "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(kWidth) + " " + Number(height) +
                    "\" role=\"img\" aria-label=\"memory in use over time\">";
  svg += "<text class=\"label\" x=\"4\" y=\"" + Number(top + 10) + "\">" + std::to_string(most) + " MB</text>";
  svg += "<text class=\"label\" x=\"4\" y=\"" + Number(top + plotHeight) + "\">0 MB</text>";
  svg += "<text class=\"label phys\" x=\"4\" y=\"" + Number(top + 50) + "\">physical</text>";
  svg += "<text class=\"label page\" x=\"4\" y=\"" + Number(top + 66) + "\">page file</text>";
  svg += axis.Ticks(top, top + plotHeight);
  // Pointers to members let one loop draw both series, physical first, then page file.
  struct Series {
    const char* kind;
    int64_t MemorySample::*used;
    int64_t MemorySample::*total;
  } const kSeries[] = {{"phys", &MemorySample::physicalUsed, &MemorySample::physicalTotal},
                       {"page", &MemorySample::pageFileUsed, &MemorySample::pageFileTotal}};
  for (const Series& series : kSeries) {
    std::string points;
    for (const MemorySample& sample : samples)
      points += Number(axis.X(RecordTimeMs(sample.time))) + "," + Number(y(sample.*series.used)) + " ";
    svg += "<polyline class=\"" + std::string(series.kind) + "\" points=\"" + points + "\"/>";
    for (const MemorySample& sample : samples) {
      svg += "<circle class=\"" + std::string(series.kind) + "\" cx=\"" + Number(axis.X(RecordTimeMs(sample.time))) +
             "\" cy=\"" + Number(y(sample.*series.used)) + "\" r=\"3\"><title>" + sample.time + ": " +
             (series.kind[1] == 'h' ? "physical " : "page file ") + std::to_string(sample.*series.used) + " of " +
             std::to_string(sample.*series.total) + " MB in use</title></circle>";
    }
  }
  return svg + "</svg>";
}
