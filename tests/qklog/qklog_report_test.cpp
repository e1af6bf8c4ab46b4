// Also covers report_command.cpp, report_faults.cpp, report_html.cpp, report_html_text.cpp,
// report_model.cpp, report_svg.cpp.
// qklog report on Log folders made byte by byte and on the real dumps of the
// fault host: the figures the page marks (data-*) against log stats --json and
// dump show --json on the same input, and that no text of a log becomes markup.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "dump/dump_bytes.h"
#include "log/log_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qktest::RunQklog;
using qktest::Arg;
using qktest::WriteLog;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> kReferences[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kReferences) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, std::char_traits<char>::length(from), to);
  }
  return text;
}

// The value of an attribute in an element's start tag; empty when absent.
std::string Attribute(const std::string& tag, const std::string& name) {
  std::string key = " " + name + "=\"";
  size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return Unescape(tag.substr(at, tag.find('"', at) - at));
}

// The start tags that begin with `prefix` ("<tr data-thread="), in order.
std::vector<std::string> StartTags(const std::string& html, const std::string& prefix) {
  std::vector<std::string> tags;
  for (size_t at = html.find(prefix); at != std::string::npos; at = html.find(prefix, at + 1))
    tags.push_back(html.substr(at, html.find('>', at) + 1 - at));
  return tags;
}

size_t Occurrences(const std::string& html, const std::string& text) { return StartTags(html, text).size(); }

// The figures the page marks for one log section.
struct LogMarks {
  std::string records, files, rotations;
  std::vector<std::pair<int64_t, uint64_t>> threads;  // data-thread, data-records in page order
  std::vector<uint64_t> floodCounts;
  std::string html;  // the section
};

std::map<std::string, LogMarks> LogSections(const std::string& page) {
  std::map<std::string, LogMarks> sections;
  const std::string start = "<section class=\"log\"";
  for (size_t from = page.find(start); from != std::string::npos; from = page.find(start, from + 1)) {
    std::string tag = page.substr(from, page.find('>', from) + 1 - from);
    LogMarks marks;
    marks.html = page.substr(from, page.find("</section>", from) - from);
    marks.records = Attribute(tag, "data-records");
    marks.files = Attribute(tag, "data-files");
    marks.rotations = Attribute(tag, "data-rotations");
    for (const std::string& row : StartTags(marks.html, "<tr data-thread="))
      marks.threads.emplace_back(std::stoll(Attribute(row, "data-thread")), std::stoull(Attribute(row, "data-records")));
    for (const std::string& row : StartTags(marks.html, "<tr data-flood-count="))
      marks.floodCounts.push_back(std::stoull(Attribute(row, "data-flood-count")));
    sections[Attribute(tag, "data-log")] = marks;
  }
  return sections;
}

// The page's figures of one log against log stats --json on the same folder.
void ExpectStatsMatch(const fs::path& folder, const std::string& name, const LogMarks& marks) {
  auto result = RunQklog({"log", "stats", "--json", "--name", name, Arg(folder)});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  json stats = json::parse(result.out);
  EXPECT_EQ(marks.records, std::to_string(stats["records"].get<uint64_t>())) << name;
  EXPECT_EQ(marks.files, std::to_string(stats["files"].get<uint64_t>())) << name;
  EXPECT_EQ(marks.rotations, std::to_string(stats["rotations"].size())) << name;
  std::vector<std::pair<int64_t, uint64_t>> threads;
  for (const json& thread : stats["threads"]) threads.emplace_back(thread["thread"], thread["records"]);
  EXPECT_EQ(marks.threads, threads) << name;
  std::vector<uint64_t> counts;
  for (const json& flood : stats["flood"]) counts.push_back(flood["count"]);
  EXPECT_EQ(marks.floodCounts, counts) << name;
}

const char16_t kBanner[] =
    u"-------------------Your System-------------------\r\n"
    u"Processor:\tTest CPU <x86-64> & more\r\n"
    u"Memory:\t\tPhys(1024/16383 MB), PageFile(2048/32767 MB)\r\n"
    u"System:\t\tWindows 10 \r\n"
    u"SystemID:\t  10.0.19045\r\n"
    u"Metrics:\t1920 * 1080\r\n"
    u"Language:\tEnglish\r\n"
    u"DisplayCardInfo: adapter[NVIDIA Test Adapter] ,deviceid[7298] \n"
    u"-------------------------------------------------\r\n\r\n";

// Two processes on one log (the second wrote the pid sibling), a rotation,
// memory status lines, a record with line breaks, non-BMP text, and texts
// that are markup.
class ReportFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteLog(dir_ / "2024_03_05_14_07_30_Log.txt",
             std::u16string(kBanner) +
                 u"#2024-03-05 14:07:08.000#[10]  >>>>> QKLog Init MCF Version(Win) : 1.2.3.4 <<<<<\r\n"
                 u"#2024-03-05 14:07:09.000#[10]  frame 1 done\r\n"
                 u"#2024-03-05 14:07:10.000#[11]  frame 2 done\r\n");
    WriteLog(dir_ / "Log.txt",
             std::u16string(kBanner) +
                 u"#2024-03-05 14:07:31.000#[11]  frame 3 done\r\n"
                 u"Memory:\t\tPhys(3000/16383 MB), PageFile(5000/32767 MB)\r\n"
                 u"#2024-03-05 14:09:00.000#[10]  <script>alert(1)</script> & \"q\" 'a'\r\n"
                 u"#2024-03-05 14:09:01.000#[11]  decoder opened\r\n  width 1920\r\n"
                 u"#2024-03-05 14:09:02.000#[10]  smile \U0001F600 frame 4 done\r\n");
    WriteLog(dir_ / "Log.4242.txt",
             std::u16string(kBanner) +
                 u"#2024-03-05 14:08:00.000#[20]  >>>>> QKLog Init MCF Version(Win) : 1.2.3.4 <<<<<\r\n"
                 u"#2024-03-05 14:08:01.000#[21]  sibling 1\r\n"
                 u"#2024-03-05 14:08:02.000#[21]  sibling 2\r\n");
    qktest::WriteText(dir_ / "FaultReport.txt", "A fault <b>bold</b> & more\r\n");
  }

  qktest::TempDir dir_;
};

TEST_F(ReportFolderTest, MarksTheFiguresOfLogStatsForEachLog) {
  fs::path page = dir_ / "report.html";
  auto result = RunQklog({"report", "-o", Arg(page), Arg(dir_.path())});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  std::string html = ReadAll(page);
  std::map<std::string, LogMarks> logs = LogSections(html);
  ASSERT_EQ(logs.size(), 2u) << html;
  for (const char* name : {"Log.txt", "Log.4242.txt"}) {
    ASSERT_TRUE(logs.count(name)) << name;
    ExpectStatsMatch(dir_.path(), name, logs[name]);
  }
  EXPECT_EQ(logs["Log.txt"].rotations, "1");
  EXPECT_EQ(logs["Log.txt"].floodCounts.front(), 3u);  // "frame # done", masked

  // Without -o the same page goes to standard output.
  auto toStdout = RunQklog({"report", Arg(dir_.path())});
  EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, html);

  // One log file: that log and its archive only.
  auto single = RunQklog({"report", Arg(dir_ / "Log.4242.txt")});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  std::map<std::string, LogMarks> one = LogSections(single.out);
  ASSERT_EQ(one.size(), 1u);
  ExpectStatsMatch(dir_.path(), "Log.4242.txt", one["Log.4242.txt"]);
}

TEST_F(ReportFolderTest, ShowsTheMachineMemoryAndTimelineOfEachLog) {
  auto result = RunQklog({"report", Arg(dir_.path())});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::map<std::string, LogMarks> logs = LogSections(result.out);
  const std::string& log = logs["Log.txt"].html;
  // Two banners (one per file) of one machine: a table, then a row for the second.
  EXPECT_EQ(Occurrences(log, "<table class=\"machine\""), 1u);
  EXPECT_EQ(Occurrences(log, "<tr data-time=\"2024-03-05 14:07:31.000\"><td class=\"t\">banner 2024-03-05 14:07:31.000</td>"), 1u);
  for (const char* row : {"<td>OS</td><td class=\"text\">Windows 10</td>",
                          "<td>OS version</td><td class=\"text\">10.0.19045</td>",
                          "<td>Processor</td><td class=\"text\">Test CPU &lt;x86-64&gt; &amp; more</td>",
                          "<td>Screen</td><td class=\"text\">1920 * 1080</td>",
                          "<td>Display adapter</td><td class=\"text\">adapter[NVIDIA Test Adapter] ,deviceid[7298]</td>"})
    EXPECT_NE(log.find(row), std::string::npos) << row;
  // The memory status line, at the time of the record before it.
  EXPECT_NE(log.find("<title>2024-03-05 14:07:31.000: physical 3000 of 16383 MB in use</title>"), std::string::npos);
  EXPECT_NE(log.find("<title>2024-03-05 14:07:31.000: page file 5000 of 32767 MB in use</title>"), std::string::npos);
  // Timeline markers: the process start, the rotation, a band per thread, a bar per file.
  EXPECT_NE(log.find("<title>process start 2024-03-05 14:07:08.000</title>"), std::string::npos);
  EXPECT_NE(log.find("<title>rotation, archive 2024_03_05_14_07_30</title>"), std::string::npos);
  for (const char* file : {"2024_03_05_14_07_30_Log.txt: 3 records", "Log.txt: 4 records"})
    EXPECT_NE(log.find(std::string("<title>") + file), std::string::npos) << file;
  for (const char* band : {"[10]: 4 records", "[11]: 3 records"})
    EXPECT_NE(log.find(band), std::string::npos) << band;
  // The longest silence of thread 10: from 14:07:09 to 14:09:00.
  EXPECT_NE(log.find("111.000 s (2024-03-05 14:07:09.000 to 2024-03-05 14:09:00.000)"), std::string::npos);
  // A record's further lines and non-BMP text stay whole.
  EXPECT_NE(log.find("decoder opened\n  width #"), std::string::npos);
  EXPECT_NE(log.find("smile \xF0\x9F\x98\x80 frame # done"), std::string::npos);
}

// A banner that shows the machine of the table before it again, whatever its
// memory figures, is a row under that table; another machine gets a table.
TEST(QklogReport, ABannerOfTheSameMachineIsARowUnderItsTable) {
  std::u16string banner = kBanner;
  const std::u16string memory = u"Phys(1024/16383 MB), PageFile(2048/32767 MB)";
  struct Case {
    std::u16string from, to;  // what the second banner has instead
    size_t tables;
    const char* row;  // the second banner's row; null: it has a table of its own
  } const kCases[] = {
      {memory, u"Phys(3500/16383 MB), PageFile(4000/32767 MB)", 1,
       "<td class=\"t\">process start 2024-03-05 15:00:00.000</td>"
       "<td class=\"text\">Phys(3500/16383 MB), PageFile(4000/32767 MB)</td></tr>"},
      {u"1920 * 1080", u"2560 * 1440", 2, nullptr},
  };
  for (const Case& c : kCases) {
    std::u16string second = banner;
    second.replace(second.find(c.from), c.from.size(), c.to);
    qktest::TempDir dir;
    WriteLog(dir / "Log.txt",
             banner + u"#2024-03-05 14:00:00.000#[10]  >>>>> QKLog Init MCF Version(Win) : 1.2.3.4 <<<<<\r\n" +
                 second + u"#2024-03-05 15:00:00.000#[12]  >>>>> QKLog Init MCF Version(Win) : 1.2.3.4 <<<<<\r\n");
    auto result = RunQklog({"report", Arg(dir.path())});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Occurrences(result.out, "<table class=\"machine\""), c.tables);
    if (c.row == nullptr) {
      EXPECT_EQ(result.out.find("same-machine"), std::string::npos);
      EXPECT_NE(result.out.find("<td class=\"text\">2560 * 1440</td>"), std::string::npos);
    } else {
      EXPECT_NE(result.out.find(c.row), std::string::npos) << result.out;
    }
  }
}

// The labels under the timeline, in page order: the text after each tick.
std::vector<std::string> TickLabels(const std::string& page) {
  std::vector<std::string> labels;
  const std::string tick = "<line class=\"tick\"";
  for (size_t at = page.find(tick); at != std::string::npos; at = page.find(tick, at + 1)) {
    size_t text = page.find('>', page.find("<text", at)) + 1;
    labels.push_back(page.substr(text, page.find("</text>", text) - text));
  }
  return labels;
}

// The timeline's five labels step in the unit the span needs, from a log whose
// first and last records are that far apart; no two alike.
TEST(QklogReport, TimelineLabelsStepInTheUnitTheSpanNeeds) {
  struct Case {
    const char16_t* last;  // the first record is at 2024-03-05 14:07:08.000
    std::vector<std::string> labels;
  } const kCases[] = {
      {u"2024-03-05 14:07:08.000",
       {"14:07:08.000", "14:07:08.001", "14:07:08.002", "14:07:08.003", "14:07:08.004"}},
      {u"2024-03-05 14:07:08.040",
       {"14:07:08.000", "14:07:08.010", "14:07:08.020", "14:07:08.030", "14:07:08.040"}},
      {u"2024-03-05 14:07:08.500", {"14:07:08.0", "14:07:08.1", "14:07:08.2", "14:07:08.3", "14:07:08.5"}},
      {u"2024-03-05 14:07:11.000", {"14:07:08.0", "14:07:08.7", "14:07:09.5", "14:07:10.2", "14:07:11.0"}},
      {u"2024-03-05 14:07:28.000", {"14:07:08", "14:07:13", "14:07:18", "14:07:23", "14:07:28"}},
      {u"2024-03-05 16:07:08.000", {"14:07", "14:37", "15:07", "15:37", "16:07"}},
      {u"2024-03-08 14:07:08.000", {"03-05 14:07", "03-06 08:07", "03-07 02:07", "03-07 20:07", "03-08 14:07"}},
  };
  for (const Case& c : kCases) {
    qktest::TempDir dir;
    WriteLog(dir / "Log.txt", u"#2024-03-05 14:07:08.000#[10]  first\r\n#" + std::u16string(c.last) +
                                  u"#[10]  last\r\n");
    auto result = RunQklog({"report", Arg(dir.path())});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(TickLabels(result.out), c.labels);
  }
}

TEST_F(ReportFolderTest, NoTextFromTheLogBecomesMarkup) {
  auto result = RunQklog({"report", Arg(dir_.path())});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string& html = result.out;
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(#)&lt;/script&gt; &amp; &quot;q&quot; &#39;a&#39;"), std::string::npos);
  EXPECT_NE(html.find("A fault &lt;b&gt;bold&lt;/b&gt; &amp; more"), std::string::npos);
  // A log's name is escaped too, in attributes as well (with characters
  // that Windows allows in file names).
  WriteLog(dir_ / "x&amp;'y'.txt", u"#2024-03-05 14:07:08.000#[1]  one\r\n");
  auto named = RunQklog({"report", Arg(dir_.path())});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_NE(named.out.find("data-log=\"x&amp;amp;&#39;y&#39;.txt\""), std::string::npos);
  EXPECT_EQ(LogSections(named.out).count("x&amp;'y'.txt"), 1u);
  // Nothing is loaded from elsewhere, and the page says so to the browser.
  EXPECT_NE(html.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
  for (const char* outside : {"src=", "href=\"http", "url(", "@import"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
}

TEST(QklogReport, UsageAndInputsWithoutLogs) {
  qktest::TempDir dir;
  fs::create_directory(dir / "Empty");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* reason;
  } const kCases[] = {
      {{"report"}, 2, "takes one PATH"},
      {{"report", Arg(dir / "a"), Arg(dir / "b")}, 2, "takes one PATH"},
      {{"report", "--bogus", Arg(dir.path())}, 2, "--bogus"},
      {{"report", "-o"}, 2, "-o"},
      {{"report", Arg(dir / "missing")}, 2, "no such file"},
      {{"report", Arg(dir / "Empty")}, 1, "no log file"},
      {{"report", "-o", Arg(dir / "no" / "such" / "page.html"), Arg(dir.path())}, 1, "no log file"},
  };
  for (const Case& c : kCases) {
    auto result = RunQklog(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back() << ": " << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  WriteLog(dir / "Log.txt", u"#2024-03-05 14:07:08.000#[1]  one\r\n");
  auto unwritable = RunQklog({"report", "-o", Arg(dir / "no" / "such" / "page.html"), Arg(dir.path())});
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_NE(unwritable.err.find("cannot write the page"), std::string::npos) << unwritable.err;
  auto help = RunQklog({"report", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: qklog report"), std::string::npos);
}

// The real dumps: the fault's thread and exception as dump show and dump list
// give them, and the faulting thread's last records from the log.
TEST(QklogReport, FaultsOfTheRealDumps) {
  for (const char* kind : {"null_write", "divide_by_zero"}) {
    fs::path dump = dumptest::FaultDump(kind);
    ASSERT_FALSE(dump.empty()) << "no real dump in " << dumptest::FaultDumpsRoot()
                               << ": the cross build's make_fault_dumps test makes them";
    fs::path folder = dump.parent_path();
    auto result = RunQklog({"report", Arg(folder)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto show = RunQklog({"dump", "show", "--json", Arg(dump)});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    json shown = json::parse(show.out);
    std::vector<std::string> faults = StartTags(result.out, "<div class=\"fault\"");
    ASSERT_EQ(faults.size(), 1u) << kind;
    const std::string& tag = faults[0];
    EXPECT_EQ(Attribute(tag, "data-dump"), dump.filename().u8string());
    uint32_t crashing = shown["crash_info"]["crashing_thread"];
    EXPECT_EQ(Attribute(tag, "data-fault-thread"), std::to_string(shown["threads"][crashing]["thread_id"].get<uint32_t>()));
    EXPECT_EQ(Attribute(tag, "data-fault-thread"), dumptest::HostValue(kind, "worker_thread"));
    EXPECT_EQ(Attribute(tag, "data-exception"), shown["crash_info"]["type"].get<std::string>().substr(0, Attribute(tag, "data-exception").size()));
    auto list = RunQklog({"dump", "list", Arg(folder)});
    EXPECT_NE(list.out.find("  " + Attribute(tag, "data-exception") + "  "), std::string::npos) << list.out;
    std::string records;
    for (const json& record : shown["log"]["thread_records"]) records += record.get<std::string>() + "\n";
    ASSERT_FALSE(records.empty());
    EXPECT_NE(result.out.find("<pre class=\"records\">" + records + "</pre>"), std::string::npos) << kind;
    // The log's figures hold as for any folder.
    std::map<std::string, LogMarks> logs = LogSections(result.out);
    ASSERT_EQ(logs.size(), 1u);
    ExpectStatsMatch(folder, logs.begin()->first, logs.begin()->second);
    EXPECT_NE(logs.begin()->second.html.find("<line class=\"fault\""), std::string::npos);
    // Before any log, one line says what crashed, where and on which thread.
    size_t summary = result.out.find("<ul class=\"fault-summary\">");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_LT(summary, result.out.find("<section class=\"log\""));
    std::string line = result.out.substr(summary, result.out.find("</li>", summary) - summary);
    const json& top = shown["threads"][crashing]["frames"][0];
    EXPECT_NE(line.find("<b>" + Attribute(tag, "data-exception") + "</b> at " + top["module"].get<std::string>() +
                        "+" + top["module_offset"].get<std::string>() + ","),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(", thread " + Attribute(tag, "data-fault-thread") + ","), std::string::npos) << line;
  }
}

#if !defined(_WIN32)
// Under a pseudo-terminal (script), folders over 64 MiB of logs get a progress
// line on standard error; the page, sent to a file, is what a pipe gets.
TEST(QklogReport, LargeFolderOnATerminalShowsAProgressLine) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  qktest::TempDir dir;
  struct Case {
    uint64_t bytes;    // at least this much log
    bool shown;
  } const kCases[] = {{65 * kMiB, true}, {1 * kMiB, false}};
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes of log");
    const fs::path folder = dir / ("Log" + std::to_string(++n));
    fs::create_directory(folder);
    const std::u16string record = u"#2024-03-05 14:07:08.000#[7]  a record of a large log, number 12345\r\n";
    std::u16string text;
    while (text.size() * 2 < c.bytes) text += record;
    WriteLog(folder / "Log.txt", text);

    auto piped = RunQklog({"report", Arg(folder)});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    const fs::path page = dir / "page.html";
    std::string line = "'" + Arg(qktest::QklogPath()) + "' report '" + Arg(folder) + "'";
    auto shown = qktest::RunProgram("script", {"-q", "-e", "-c", line + " > '" + Arg(page) + "'", "/dev/null"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(ReadAll(page), piped.out);
    if (!c.shown) {
      EXPECT_EQ(shown.out, "");
      continue;
    }
    const std::string megabytes = std::to_string(fs::file_size(folder / "Log.txt") / kMiB);
    const std::string last = "\rreport: " + megabytes + " of " + megabytes + " MiB (100%)\r\n";
    EXPECT_EQ(shown.out.rfind("\rreport: ", 0), 0u) << shown.out;
    ASSERT_GE(shown.out.size(), last.size()) << shown.out;
    EXPECT_EQ(shown.out.substr(shown.out.size() - last.size()), last) << shown.out;
  }
}
#endif

}  // namespace
