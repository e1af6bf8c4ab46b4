// qklog log cat --json read by Debian's jq, as a log pipeline reads it: valid
// JSON on every line, as many records as log cat prints and the same texts,
// for text full of what JSON must escape. Native only (jq is a Linux program).
#include <gtest/gtest.h>

#include <sstream>

#include "log/log_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::RunProgram;
using qktest::RunQklog;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs `qklog log cat --json ARGS | jq FILTER` and gives jq's result.
qktest::ProgramResult Jq(const std::string& args, const std::string& jqArgs) {
  const std::string command = Quoted(qktest::QklogPath()) + " log cat --json " + args + " | jq " + jqArgs;
  return RunProgram("/bin/sh", {"-c", command});
}

size_t CountLines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// Messages that put JSON's escaping to work, one per record.
const std::u16string kMessages[] = {
    u"plain text",
    u"\"quoted\" and 'single'",
    u"C:\\Logs\\Log.txt \\\\server\\share\\",
    u"tab\tcarriage\rreturn bell\a escape\x1B unit\x1F del\x7F",
    u"nul \u0000 inside",
    u"lone high \xD83D, lone low \xDE00, a pair \U0001F600",
    u"\u65E5\u672C\u8A9E caf\u00E9 \u2028 \uFFFE",
    u"first line\r\n  second line\r\n\"third\" \\ line",
    u"ends in a backslash \\",
    u"",
};
constexpr int kRounds = 50;

class JqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string text = u"-------------------Your System-------------------\r\nProcessor:\t\"CPU\"\r\n"
                          u"-------------------------------------------------\r\n\r\n";
    int record = 0;
    for (int round = 0; round < kRounds; ++round) {
      for (const std::u16string& message : kMessages) {
        char header[64];
        std::snprintf(header, sizeof header, "#2024-03-05 14:%02d:%02d.%03d#[%d]  ", record / 60000 % 60,
                      record / 1000 % 60, record % 1000, 100 + record % 7);
        text += std::u16string(header, header + std::char_traits<char>::length(header)) + message + u"\r\n";
        ++record;
      }
      if (round % 10 == 0) text += u"Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)\r\n";
    }
    records_ = record;
    qktest::WriteBytes(dir_ / "Log.txt", qktest::LogBytes(text));
    qktest::WriteBytes(dir_ / "Log.4321.txt", qktest::LogBytes(u"#2024-03-05 14:07:09.000#[9]  sibling\r\n"));
  }

  qktest::TempDir dir_;
  size_t records_ = 0;
};

TEST_F(JqTest, EveryLineIsValidJsonWithTheRecordsAndTextsOfLogCat) {
  const std::string args = "--name Log.txt " + Quoted(dir_.path());
  auto plain = RunQklog({"log", "cat", "--name", "Log.txt", dir_.path().string()});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  auto json = RunQklog({"log", "cat", "--json", "--name", "Log.txt", dir_.path().string()});
  ASSERT_EQ(json.exitCode, 0) << json.err;

  // jq -c . reads every line and writes each object again on one line.
  auto compact = Jq(args, "-c .");
  ASSERT_EQ(compact.exitCode, 0) << compact.err;
  EXPECT_EQ(compact.err, "");
  EXPECT_EQ(CountLines(compact.out), CountLines(json.out));

  // As many records as log cat prints (each starts with a header line).
  size_t headers = 0;
  std::istringstream lines(plain.out);
  for (std::string line; std::getline(lines, line);) headers += line.compare(0, 6, "#2024-") == 0;
  EXPECT_EQ(headers, records_);
  auto count = Jq(args, "-s '[.[] | select(.kind == \"record\")] | length'");
  ASSERT_EQ(count.exitCode, 0) << count.err;
  EXPECT_EQ(count.out, std::to_string(records_) + "\n");

  // The same texts: log cat's output made again from the objects.
  auto rebuilt = Jq(args, "-j '(if .kind == \"record\" then \"#\" + (.time | sub(\"T\"; \" \")) + \"#[\" + "
                          "(.thread | tostring) + \"]  \" else \"\" end) + .text + \"\\n\"'");
  ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.out, plain.out);

  // Record times in ISO 8601 with milliseconds and no zone; nothing else has one.
  auto times = Jq(args, "-r 'if .kind == \"record\" then .time | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:"
                        "[0-9]{2}:[0-9]{2}[.][0-9]{3}$\") else .time == null and .thread == null end'");
  ASSERT_EQ(times.exitCode, 0) << times.err;
  EXPECT_EQ(times.out.find("false"), std::string::npos) << times.out;
  EXPECT_EQ(CountLines(times.out), CountLines(json.out));
}

TEST_F(JqTest, ProcessComesFromAPidSiblingsName) {
  const std::pair<const char*, const char*> cases[] = {{"Log.4321.txt", "4321"}, {"Log.txt", "null"}};
  for (const auto& [name, process] : cases) {
    SCOPED_TRACE(name);
    auto json = RunQklog({"log", "cat", "--json", "--name", name, dir_.path().string()});
    auto result = Jq(std::string("--name ") + name + " " + Quoted(dir_.path()), "-r .process");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(CountLines(result.out), CountLines(json.out));
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line, process);
  }
}

// A name that is no UTF-8 (Linux allows any bytes) still gives valid JSON.
TEST_F(JqTest, AFileNameThatIsNoUtf8BecomesValidJson) {
  const fs::path odd = dir_ / "Odd\xFF\xC3.txt";
  qktest::WriteBytes(odd, qktest::LogBytes(u"#2024-03-05 14:07:09.000#[9]  odd name\r\n"));
  auto result = Jq(Quoted(odd), "-r .file");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "Odd\xEF\xBF\xBD\xEF\xBF\xBD.txt\n");
}

}  // namespace
