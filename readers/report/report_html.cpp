/*
 * Builds the report page as one HTML string: a head with a fixed style sheet, a list of the faults
 * at the top, one section per log, then the faults section. Each log section comes from the
 * model's stats, banners, threads, flood counts and files, with the timeline and memory drawings
 * from report_svg; a fault belongs to a log when its log name matches. Text from logs and dumps
 * goes through HtmlEscape or HtmlAttribute. The anchors "log-<i>" and "fault-<i>" use the same
 * indexes as the links to them, so logs and dumps must keep one order throughout.
 */
#include "report_html.h"

#include <cstdio>

#include "readers/log/log_stats.h"
#include "report_html_text.h"
#include "report_svg.h"

namespace {

// The policy allows inline styles and nothing else, so the page loads no script, image or font;
// the drawings are written into the page as text for the same reason.
const char kHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

// The class names here must match those the HTML below writes: td.n for numbers, td.t for times
// kept on one line, td.text and pre for record text that wraps anywhere.
const char kStyle[] =
    "<style>\n"
    "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222;background:#fff;max-width:1000px}\n"
    "h1{font-size:1.4em}h2{font-size:1.2em;border-bottom:1px solid #ccc;margin-top:2em}h3{font-size:1em}\n"
    "table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #ddd;padding:2px 6px;"
    "text-align:left;vertical-align:top}\n"
    "th{background:#f3f3f3}td.n{text-align:right;font-variant-numeric:tabular-nums}td.t{white-space:nowrap}\n"
    ".text,pre{white-space:pre-wrap;overflow-wrap:anywhere;font-family:ui-monospace,monospace;font-size:12px;"
    "margin:0}\ntd.text{min-width:12em;max-width:36em}\n"
    "svg text{font:11px sans-serif;fill:#333}svg .band{fill:#f6f6f6}svg .bar{fill:#3b6fb6}\n"
    "svg .tick{stroke:#ddd}svg .gap{fill:#f0a030;fill-opacity:.25}\n"
    "svg .start{stroke:#2a9d3a;stroke-width:2}svg .rotation{stroke:#777;stroke-dasharray:3 2}\n"
    "svg .fault{stroke:#d22;stroke-width:3}svg .file{fill:#9ab}svg .file-label{font-size:9px}\n"
    "svg polyline{fill:none;stroke-width:1.5}svg .phys{stroke:#3b6fb6;fill:#3b6fb6}"
    "svg .page{stroke:#c0762a;fill:#c0762a}svg polyline.phys,svg polyline.page{fill:none}\n"
    "svg text.phys{fill:#3b6fb6;stroke:none}svg text.page{fill:#c0762a;stroke:none}\n"
    ".legend span{margin-right:1.2em}.key{display:inline-block;width:10px;height:10px;margin-right:4px}\n"
    ".fault{border-left:4px solid #d22;padding-left:.8em;margin:1em 0}.note{color:#666}\n"
    ".fault-summary{border-left:4px solid #d22;padding:.3em .8em .3em 1.8em;background:#fdf3f3}\n"
    "</style>\n";

// The key colours repeat those of the svg classes in kStyle (.bar, .start, .rotation, .gap,
// .fault, .file); a colour changed in one place must be changed in the other.
const char kLegend[] =
    "<p class=\"legend\"><span><i class=\"key\" style=\"background:#3b6fb6\"></i>records per minute</span>"
    "<span><i class=\"key\" style=\"background:#2a9d3a\"></i>process start</span>"
    "<span><i class=\"key\" style=\"background:#777\"></i>rotation</span>"
    "<span><i class=\"key\" style=\"background:#f0a030\"></i>longest gaps</span>"
    "<span><i class=\"key\" style=\"background:#d22\"></i>fault</span>"
    "<span><i class=\"key\" style=\"background:#9ab\"></i>range of each file</span></p>\n";

// Cell escapes its text; TimeCell shows "-" for an empty time; NumberCell writes digits only, so
// it needs no escaping.
std::string Cell(const std::string& text) { return "<td>" + HtmlEscape(text) + "</td>"; }
std::string TimeCell(const std::string& time) { return "<td class=\"t\">" + HtmlEscape(time.empty() ? "-" : time) + "</td>"; }
std::string NumberCell(uint64_t value) { return "<td class=\"n\">" + std::to_string(value) + "</td>"; }
std::string TextCell(const std::string& text) { return "<td class=\"text\">" + HtmlEscape(text) + "</td>"; }

// "1 file", "2 files".
std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Milliseconds as seconds with three decimals: 1500 gives "1.500 s", 250 gives "0.250 s".
std::string Seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000);
  return text;
}

// The names the banner gives its lines, as people read them.
std::string MachineLabel(const std::string& name) {
  // A name not in the table is shown as it stands, and an empty one as "Note": "SystemID" gives
  // "OS version", "Foo" stays "Foo".
  static const std::pair<const char*, const char*> kLabels[] = {
      {"System", "OS"},        {"SystemID", "OS version"},  {"Metrics", "Screen"},
      {"DisplayCardInfo", "Display adapter"}, {"Processor", "Processor"}, {"Memory", "Memory"},
      {"Language", "Language"}};
  for (const auto& [key, label] : kLabels)
    if (name == key) return label;
  return name.empty() ? "Note" : name;
}

// The banner's lines but the memory figures, which change from banner to banner.
std::vector<BannerLine> MachineOnly(const std::vector<BannerLine>& banner) {
  // Leaving the memory line out lets two banners of one machine compare equal even though their
  // free memory differs.
  std::vector<BannerLine> lines;
  for (const BannerLine& line : banner)
    if (line.first != "Memory") lines.push_back(line);
  return lines;
}

// The first memory line's text; a banner without one gives an empty cell.
std::string MemoryOf(const std::vector<BannerLine>& banner) {
  for (const BannerLine& line : banner)
    if (line.first == "Memory") return line.second;
  return "";
}

// A table per machine; a banner that shows the machine of the table before
// (one after every rotation, or a restart on the same machine) is a row of
// the short table under it, with its memory figures.
std::string Machine(const LogReportModel& log) {
  std::string html = "<h3>The machine</h3>\n";
  bool any = false;
  std::vector<BannerLine> shown;  // of the last full table
  std::string same;               // rows of banners showing that machine again
  // Flushes the rows gathered under the last full table. It must run before each new full table
  // and once after the loop, or rows would land under the wrong machine or be lost.
  auto endSame = [&html, &same] {
    if (same.empty()) return;
    html += "<table class=\"same-machine\"><tr><th>the same machine at</th><th>memory</th></tr>" + same + "</table>\n";
    same.clear();
  };
  for (const ProcessStart& start : log.starts()) {
    // A start without banner lines is skipped without ending the run of rows.
    if (start.machine.empty()) continue;
    std::string what = (start.processStart ? "process start " : "banner ") + start.time;
    std::vector<BannerLine> machine = MachineOnly(start.machine);
    // Only the last full table is compared: machines A, A, A, B, A give a table for A with two
    // rows under it, then tables for B and for A again.
    if (any && machine == shown) {
      same += "<tr" + HtmlAttribute("data-time", start.time) + ">" + TimeCell(what) + TextCell(MemoryOf(start.machine)) + "</tr>";
      continue;
    }
    endSame();
    any = true;
    shown = std::move(machine);
    html += "<table class=\"machine\"" + HtmlAttribute("data-time", start.time) + "><tr><th colspan=\"2\">" +
            HtmlEscape(what) + "</th></tr>";
    // The full table lists every line, memory included, though memory was left out of the
    // comparison.
    for (const BannerLine& line : start.machine)
      html += "<tr>" + Cell(MachineLabel(line.first)) + TextCell(line.second) + "</tr>";
    html += "</table>\n";
  }
  endSame();
  if (!any) html += "<p class=\"note\">No banner in this log.</p>\n";
  return html;
}

std::string Threads(const LogReportModel& log) {
  std::string html =
      "<h3>The threads</h3>\n<table class=\"threads\"><tr><th>thread</th><th>records</th><th>first</th>"
      "<th>last</th><th>longest silence</th></tr>\n";
  // Threads come in the model's order. A silence of 0 shows "-"; 2500 ms from 10:00:01 to
  // 10:00:03.5 shows "2.500 s (10:00:01 to 10:00:03.5)".
  for (const auto& [id, thread] : log.threads()) {
    html += "<tr" + HtmlAttribute("data-thread", std::to_string(id)) + HtmlAttribute("data-records", std::to_string(thread.records)) +
            ">" + "<td class=\"n\">" + std::to_string(id) + "</td>" + NumberCell(thread.records) + TimeCell(thread.first) +
            TimeCell(thread.last) +
            Cell(thread.longestSilenceMs == 0 ? "-"
                                              : Seconds(thread.longestSilenceMs) + " (" + thread.silenceFrom +
                                                    " to " + thread.silenceTo + ")") +
            "</tr>\n";
  }
  return html + "</table>\n";
}

std::string Flood(const LogReportModel& log) {
  // At most kReportFloodRows (20) rows.
  std::vector<FloodText> top = log.flood().Top(kReportFloodRows);
  std::string html =
      "<h3>What floods the log</h3>\n<p class=\"note\">The most frequent record texts, numbers masked as # "
      "(runs of decimal digits, words of hex digits holding a decimal digit, 0x numbers).";
  // Texts dropped while counting may have taken matches from those kept, so the note warns that
  // counts are a floor.
  if (log.flood().dropped() > 0)
    html += " Counts may be low: " + std::to_string(log.flood().dropped()) + " rarer texts were dropped on the way.";
  html += "</p>\n<table class=\"flood\"><tr><th>count</th><th>text</th><th>first</th><th>last</th>"
          "<th>threads</th></tr>\n";
  for (const FloodText& flood : top) {
    std::string threads;
    for (int64_t thread : flood.threads) threads += (threads.empty() ? "" : ", ") + std::to_string(thread);
    // moreThreads marks the list as partial, shown by a trailing ", ...".
    if (flood.moreThreads) threads += ", ...";
    html += "<tr" + HtmlAttribute("data-flood-count", std::to_string(flood.count)) + ">" + NumberCell(flood.count) +
            TextCell(flood.text) + TimeCell(flood.first) + TimeCell(flood.last) + Cell(threads) + "</tr>\n";
  }
  return html + "</table>\n";
}

std::string Files(const LogReportModel& log) {
  std::string html =
      "<h3>Files</h3>\n<table class=\"files\"><tr><th>file</th><th>bytes</th><th>records</th><th>first</th>"
      "<th>last</th></tr>\n";
  for (const ReportFile& file : log.files()) {
    html += "<tr" + HtmlAttribute("data-file", file.name) + ">" + Cell(file.name) + NumberCell(file.bytes) +
            NumberCell(file.records) + TimeCell(file.first) + TimeCell(file.last) + "</tr>\n";
  }
  html += "</table>\n";
  const LogStats& stats = log.stats();
  // The gaps table is written only when the first gap is longer than zero, and each zero-length
  // gap is left out of it.
  if (!stats.longestGaps.empty() && stats.longestGaps.front().milliseconds > 0) {
    html += "<h3>Longest gaps</h3>\n<table class=\"gaps\"><tr><th>gap</th><th>from</th><th>to</th></tr>\n";
    for (const LogGap& gap : stats.longestGaps)
      if (gap.milliseconds > 0) html += "<tr>" + Cell(Seconds(gap.milliseconds)) + Cell(gap.from) + Cell(gap.to) + "</tr>\n";
    html += "</table>\n";
  }
  return html;
}

std::string LogSection(size_t index, const LogReportModel& log, const ReportFaults& faults) {
  const LogStats& stats = log.stats();
  // A fault joins this section only when its log name equals the log's name exactly. The pointers
  // stay valid because faults is not changed during the call.
  std::vector<const ReportFault*> ownFaults;
  for (const ReportFault& fault : faults.dumps)
    if (fault.logName == log.name()) ownFaults.push_back(&fault);
  // The id "log-<index>" is the target of the link RenderReportPage writes for the same index.
  std::string html = "<section class=\"log\" id=\"log-" + std::to_string(index) + "\"" + HtmlAttribute("data-log", log.name()) +
                     HtmlAttribute("data-records", std::to_string(stats.records)) +
                     HtmlAttribute("data-files", std::to_string(log.files().size())) +
                     HtmlAttribute("data-rotations", std::to_string(log.rotations().size())) + ">\n";
  html += "<h2>" + HtmlEscape(log.name()) + "</h2>\n<p>" + Count(stats.records, "record", "records") + " in " +
          Count(log.files().size(), "file", "files") + " (" +
          Count(log.rotations().size(), "rotation", "rotations") + "), " +
          Count(stats.banners, "banner", "banners") + ", " +
          Count(stats.memoryLines, "memory status line", "memory status lines");
  // The time range is shown only when there are records to take it from.
  if (stats.records > 0) html += "; " + HtmlEscape(stats.first) + " to " + HtmlEscape(stats.last);
  html += ".</p>\n";
  html += Machine(log);
  std::string timeline = TimelineSvg(log, ownFaults);
  // Without a timeline the heading and legend are left out too, while the memory heading is always
  // written, with a note in place of an empty drawing.
  if (!timeline.empty()) html += "<h3>Timeline</h3>\n" + std::string(kLegend) + timeline + "\n";
  std::string memory = MemorySvg(log);
  html += "<h3>Memory over time</h3>\n";
  html += memory.empty() ? "<p class=\"note\">No memory status line in this log.</p>\n"
                         : "<p class=\"note\">In use, from the memory status lines.</p>\n" + memory + "\n";
  html += Threads(log) + Flood(log) + Files(log);
  return html + "</section>\n";
}

std::string Faults(const ReportFaults& faults) {
  std::string html = "<section class=\"faults\"" + HtmlAttribute("data-dumps", std::to_string(faults.dumps.size())) +
                     ">\n<h2>Faults</h2>\n";
  // Neither FaultReport.txt nor any dump: the section closes at once with a note.
  if (!faults.hasReportFile && faults.dumps.empty()) return html + "<p class=\"note\">No fault report and no dump.</p>\n</section>\n";
  if (faults.hasReportFile) {
    html += "<h3>FaultReport.txt</h3>\n<pre class=\"fault-report\">";
    for (const std::string& line : faults.reportLines) html += HtmlEscape(line) + "\n";
    // The lines beyond kReportFaultLines are counted, not shown: 1200 lines show 1000 and "(200
    // more lines)".
    if (faults.reportLinesLeftOut > 0) html += "(" + std::to_string(faults.reportLinesLeftOut) + " more lines)\n";
    html += "</pre>\n";
  }
  for (size_t i = 0; i < faults.dumps.size(); ++i) {
    const ReportFault& fault = faults.dumps[i];
    // The id "fault-<i>" is the target of the summary's link with the same index; data-exception
    // is written even when the dump was not read.
    html += "<div class=\"fault\" id=\"fault-" + std::to_string(i) + "\"" + HtmlAttribute("data-dump", fault.dumpName) + HtmlAttribute("data-exception", fault.what);
    if (fault.hasThread) html += HtmlAttribute("data-fault-thread", std::to_string(fault.thread));
    html += ">\n<h3>" + HtmlEscape(fault.dumpName) + "</h3>\n<table>";
    html += "<tr><th>size</th>" + NumberCell(fault.bytes) + "</tr>";
    if (!fault.startTime.empty()) html += "<tr><th>process start</th>" + Cell(fault.startTime) + "</tr>";
    if (fault.processId != 0) html += "<tr><th>process</th>" + NumberCell(fault.processId) + "</tr>";
    // Exception and place only for a dump that was read; an unread one still shows its size, start
    // time, process and note.
    if (fault.read) {
      html += "<tr><th>exception</th>" + Cell(fault.what) + "</tr><tr><th>where</th>" + Cell(fault.where) + "</tr>";
    }
    if (fault.hasThread) html += "<tr><th>thread</th>" + NumberCell(fault.thread) + "</tr>";
    if (!fault.reportLine.empty()) html += "<tr><th>fault report</th>" + TextCell(fault.reportLine) + "</tr>";
    if (!fault.logName.empty()) html += "<tr><th>log</th>" + Cell(fault.logName) + "</tr>";
    html += "</table>\n";
    if (!fault.note.empty()) html += "<p class=\"note\">" + HtmlEscape(fault.note) + "</p>\n";
    // The records are printed oldest first, as ReportFault keeps them, under the faulting thread's
    // number.
    if (!fault.threadRecords.empty()) {
      html += "<p>The last records of thread " + std::to_string(fault.thread) + ":</p>\n<pre class=\"records\">";
      for (const std::string& record : fault.threadRecords) html += HtmlEscape(record) + "\n";
      html += "</pre>\n";
    }
    html += "</div>\n";
  }
  return html + "</section>\n";
}

// What crashed, where and on which thread, one line per dump, at the top of
// the page: the first thing a reader of a faulted user's folder wants.
std::string FaultSummary(const ReportFaults& faults) {
  // No dumps: nothing at all, not even an empty list.
  if (faults.dumps.empty()) return "";
  std::string html = "<ul class=\"fault-summary\">\n";
  for (size_t i = 0; i < faults.dumps.size(); ++i) {
    const ReportFault& fault = faults.dumps[i];
    html += "<li><a href=\"#fault-" + std::to_string(i) + "\">" + HtmlEscape(fault.dumpName) + "</a>: ";
    if (fault.read) {
      html += "<b>" + HtmlEscape(fault.what) + "</b> at " + HtmlEscape(fault.where);
    } else {
      html += "not read";
    }
    if (fault.hasThread) html += ", thread " + std::to_string(fault.thread);
    if (!fault.logName.empty()) html += ", logged in " + HtmlEscape(fault.logName);
    html += "</li>\n";
  }
  return html + "</ul>\n";
}

}  // namespace

std::string RenderReportPage(const ReportPage& page) {
  std::string html = kHead;
  // The source path is escaped in both the title and the heading, since it is given by the user.
  html += "<title>Log report: " + HtmlEscape(page.source) + "</title>\n" + kStyle + "</head>\n<body>\n";
  html += "<h1>Log report: " + HtmlEscape(page.source) + "</h1>\n<p>" + Count(page.logs.size(), "log", "logs") +
          ", " + Count(page.faults.dumps.size(), "dump", "dumps") + ".";
  if (!page.logs.empty()) {
    html += " Logs:";
    // Links use the log's index in page.logs, matching the ids LogSection writes.
    for (size_t i = 0; i < page.logs.size(); ++i)
      html += std::string(i == 0 ? " " : ", ") + "<a href=\"#log-" + std::to_string(i) + "\">" +
              HtmlEscape(page.logs[i]->name()) + "</a>";
  }
  // Order on the page: summary, then each log, then the full faults section the summary links
  // into.
  html += "</p>\n" + FaultSummary(page.faults);
  for (size_t i = 0; i < page.logs.size(); ++i) html += LogSection(i, *page.logs[i], page.faults);
  html += Faults(page.faults);
  return html + "</body>\n</html>\n";
}
