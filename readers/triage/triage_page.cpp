/*
 * Renders a triage summary two ways: as a standalone HTML page and as a plain-text table. The page
 * has a summary line, a table with one row per group that links to that group's section, one
 * section per group, and the skipped list. Text that comes from dumps and logs goes through
 * HtmlEscape or HtmlAttribute, and the data-* attributes repeat the shown counts and values in a
 * form a script or test can read. Groups are numbered from 1 by their position, and the row links
 * and section ids use that same number, so both loops must walk summary.groups in the same order.
 */
#include "readers/triage/triage_page.h"

#include <cstdio>

#include "readers/report/report_html_text.h"

namespace {

// The Content-Security-Policy allows only inline style, so the page can load no scripts, images or
// other resources; all of its styling is in this block.
const char kHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Crash triage</title>\n"
    "<style>\n"
    "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em;color:#222;background:#fff;max-width:1100px}\n"
    "h1{font-size:1.4em}h2{font-size:1.2em;border-bottom:1px solid #ccc;margin-top:2em}h3{font-size:1em}\n"
    "table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #ddd;padding:2px 6px;"
    "text-align:left;vertical-align:top}\n"
    "th{background:#f3f3f3}td.n{text-align:right;font-variant-numeric:tabular-nums}td.t{white-space:nowrap}\n"
    ".sig,.text{font-family:ui-monospace,monospace;font-size:12px;overflow-wrap:anywhere;white-space:pre-wrap}\n"
    ".group{border-left:4px solid #d22;padding-left:.8em;margin:1.5em 0}.note{color:#666}\n"
    ".share{display:inline-block;height:8px;background:#d22;vertical-align:middle}\n"
    ".share.all{background:#999}.problems li{margin:.2em 0}\n"
    "</style>\n</head>\n";

std::string Percent(double share) {
  char text[16];
  // Rounds to a whole percent: 0.237 gives "24%".
  std::snprintf(text, sizeof text, "%.0f%%", share * 100);
  return text;
}

std::string Bar(double share, bool all) {
  char width[16];
  // A share of 1 is 120 pixels wide, so 0.25 gives "30".
  std::snprintf(width, sizeof width, "%.0f", share * 120);
  // The "all" class greys the bar of the all-crashes column; the trailing blank separates the bar
  // from its percent.
  return std::string("<span class=\"share") + (all ? " all" : "") + "\" style=\"width:" + width + "px\"></span> ";
}

// Unknown values, such as a missing time or version, show as "-".
std::string Dash(const std::string& text) { return text.empty() ? "-" : text; }

// Index 0 gives "group-1", which matches the 1-based number shown in the table and the heading.
std::string GroupAnchor(size_t index) { return "group-" + std::to_string(index + 1); }

std::string GroupSection(const CrashGroup& group, size_t index) {
  std::string html = "<section class=\"group\" id=\"" + GroupAnchor(index) + "\"" +
                     HtmlAttribute("data-signature", group.signature) + ">\n";
  html += "<h3>" + std::to_string(index + 1) + ". <span class=\"sig\">" + HtmlEscape(Dash(group.signature)) +
          "</span></h3>\n";
  html += "<p>" + std::to_string(group.count) + " crashes, " + HtmlEscape(Dash(group.exception)) + "; first " +
          HtmlEscape(Dash(group.firstSeen)) + ", last " + HtmlEscape(Dash(group.lastSeen)) + " (UTC)</p>\n";
  // Unlike the other fields, no Dash here: an empty proto signature shows as an empty span.
  html += "<p class=\"note\">Frames: <span class=\"sig\">" + HtmlEscape(group.protoSignature) + "</span></p>\n";
  // With no correlations, a note takes the place of the table.
  if (group.correlations.empty()) {
    html += "<p class=\"note\">No attribute is more frequent here than among all crashes.</p>\n";
  } else {
    html += "<table><tr><th>More frequent here</th><th>Value</th><th>In this group</th><th>All crashes</th></tr>\n";
    for (const Correlation& c : group.correlations) {
      // Each attribute shows as a bar, a rounded percent and a raw count, first for the group and
      // then for all crashes: a groupShare of 0.5 with inGroup 4 reads "50% (4)".
      html += "<tr" + HtmlAttribute("data-attribute", c.attribute) + HtmlAttribute("data-value", c.value) + "><td>" +
              HtmlEscape(c.attribute) + "</td><td>" + HtmlEscape(c.value) + "</td><td class=\"t\">" +
              Bar(c.groupShare, false) + Percent(c.groupShare) + " (" + std::to_string(c.inGroup) +
              ")</td><td class=\"t\">" + Bar(c.overallShare, true) + Percent(c.overallShare) + " (" +
              std::to_string(c.overall) + ")</td></tr>\n";
    }
    html += "</table>\n";
  }
  // The table of last records is left out when no crash of the group had any.
  if (!group.lastRecords.empty()) {
    html += "<p>What the faulting threads logged last (numbers masked):</p>\n<table><tr><th>Crashes</th>"
            "<th>Record</th></tr>\n";
    for (const CountedText& record : group.lastRecords)
      html += "<tr><td class=\"n\">" + std::to_string(record.count) + "</td><td class=\"text\">" +
              HtmlEscape(record.text) + "</td></tr>\n";
    html += "</table>\n";
  }
  html += "<p>One example per version:</p>\n<ul>\n";
  // One line per version key; an empty version prints as "-". The upload name is used as the link
  // target just as it is.
  for (const auto& [version, example] : group.examples) {
    html += "<li>" + HtmlEscape(Dash(version)) + ": <a" + HtmlAttribute("href", example.upload) + ">" +
            HtmlEscape(example.upload) + "</a> " + HtmlEscape(example.dump) + "</li>\n";
  }
  html += "</ul>\n</section>\n";
  return html;
}

}  // namespace

// Joins the versions in the map's sorted order, so the empty version comes first and prints as
// "-". {"":2, "1.4":3} gives "-, 1.4", or "- (2), 1.4 (3)" with counts; an empty map gives "-".
std::string VersionList(const std::map<std::string, uint64_t>& versions, bool withCounts) {
  std::string text;
  for (const auto& [version, count] : versions) {
    if (!text.empty()) text += ", ";
    text += version.empty() ? "-" : version;
    if (withCounts) text += " (" + std::to_string(count) + ")";
  }
  return text.empty() ? "-" : text;
}

std::string RenderTriagePage(const TriageSummary& summary) {
  std::string html = kHead;
  html += "<body" + HtmlAttribute("data-crashes", std::to_string(summary.crashes)) +
          HtmlAttribute("data-groups", std::to_string(summary.groups.size())) +
          HtmlAttribute("data-problems", std::to_string(summary.problems.size())) + ">\n";
  html += "<h1>Crashes of " + std::to_string(summary.uploads) + " uploads</h1>\n<p>";
  for (size_t i = 0; i < summary.inboxes.size(); ++i)
    html += (i ? ", " : "") + std::string("<span class=\"text\">") + HtmlEscape(summary.inboxes[i]) + "</span>";
  // The skipped count is named only when there are problems; otherwise the sentence ends with a
  // period.
  html += ": " + std::to_string(summary.crashes) + " crashes in " + std::to_string(summary.groups.size()) +
          " groups by signature" +
          (summary.problems.empty() ? std::string(".")
                                    : ", " + std::to_string(summary.problems.size()) + " skipped (below).") +
          "</p>\n";
  html += "<h2>Groups</h2>\n<table><tr><th>#</th><th>Signature</th><th>Crashes</th><th>Uploads</th>"
          "<th>Machines</th><th>First seen</th><th>Last seen</th><th>Editor versions</th>"
          "<th>QK_Log versions</th></tr>\n";
  for (size_t i = 0; i < summary.groups.size(); ++i) {
    const CrashGroup& group = summary.groups[i];
    // The data-* version lists carry no counts; the visible cells below do.
    html += "<tr class=\"group-row\"" + HtmlAttribute("data-signature", group.signature) +
            HtmlAttribute("data-count", std::to_string(group.count)) + HtmlAttribute("data-uploads", std::to_string(group.uploads)) +
            HtmlAttribute("data-machines", std::to_string(group.machines)) + HtmlAttribute("data-first", group.firstSeen) +
            HtmlAttribute("data-last", group.lastSeen) + HtmlAttribute("data-editor-versions", VersionList(group.editorVersions, false)) +
            HtmlAttribute("data-qklog-versions", VersionList(group.qklogVersions, false)) + ">";
    html += "<td class=\"n\">" + std::to_string(i + 1) + "</td><td class=\"sig\"><a href=\"#" + GroupAnchor(i) +
            "\">" + HtmlEscape(Dash(group.signature)) + "</a></td><td class=\"n\">" + std::to_string(group.count) +
            "</td><td class=\"n\">" + std::to_string(group.uploads) + "</td><td class=\"n\">" +
            std::to_string(group.machines) + "</td><td class=\"t\">" + HtmlEscape(Dash(group.firstSeen)) +
            "</td><td class=\"t\">" + HtmlEscape(Dash(group.lastSeen)) + "</td><td>" +
            HtmlEscape(VersionList(group.editorVersions, true)) + "</td><td>" +
            HtmlEscape(VersionList(group.qklogVersions, true)) + "</td></tr>\n";
  }
  html += "</table>\n";
  // Sections follow the table, with the same index, so each row's link lands on the matching
  // section.
  for (size_t i = 0; i < summary.groups.size(); ++i) html += GroupSection(summary.groups[i], i);
  if (!summary.problems.empty()) {
    html += "<h2>Skipped</h2>\n<ul class=\"problems\">\n";
    for (const TriageProblem& problem : summary.problems) {
      // A problem without a dump names only the upload.
      html += "<li class=\"problem\"" + HtmlAttribute("data-upload", problem.upload) + "><span class=\"text\">" +
              HtmlEscape(problem.upload) + (problem.dump.empty() ? "" : " " + HtmlEscape(problem.dump)) +
              "</span>: " + HtmlEscape(problem.problem) + "</li>\n";
    }
    html += "</ul>\n";
  }
  html += "</body>\n</html>\n";
  return html;
}

std::string RenderTriageTable(const TriageSummary& summary) {
  std::string text;
  // Each formatted line fits 256 bytes, and snprintf cuts longer text, such as a long version
  // list. The signature is appended outside this buffer, so it is never cut.
  char line[256];
  std::snprintf(line, sizeof line, "%llu crashes of %llu uploads in %zu groups\n",
                static_cast<unsigned long long>(summary.crashes), static_cast<unsigned long long>(summary.uploads),
                summary.groups.size());
  text += line;
  if (!summary.groups.empty()) {
    // The header appears only when groups exist. Its widths match the row format below, and 19
    // characters fit "YYYY-MM-DD hh:mm:ss".
    std::snprintf(line, sizeof line, "%7s %7s %8s  %-19s  %-19s  %-20s  %s\n", "crashes", "uploads", "machines",
                  "first seen (UTC)", "last seen (UTC)", "editor versions", "signature");
    text += line;
  }
  for (const CrashGroup& group : summary.groups) {
    std::snprintf(line, sizeof line, "%7llu %7llu %8llu  %-19s  %-19s  %-20s  ",
                  static_cast<unsigned long long>(group.count), static_cast<unsigned long long>(group.uploads),
                  static_cast<unsigned long long>(group.machines), Dash(group.firstSeen).c_str(),
                  Dash(group.lastSeen).c_str(), VersionList(group.editorVersions, false).c_str());
    // The signature comes last, so its length cannot shift the columns before it.
    text += line + Dash(group.signature) + "\n";
  }
  if (!summary.problems.empty()) {
    text += "skipped:\n";
    // Same layout as the page's skipped list: the upload, then the dump if any, then the problem.
    for (const TriageProblem& problem : summary.problems)
      text += "  " + problem.upload + (problem.dump.empty() ? "" : " " + problem.dump) + ": " + problem.problem + "\n";
  }
  return text;
}
