// Also covers log_json_lines.cpp, log_process_ids.cpp.
// qklog log cat --json on log folders made byte by byte: every line one JSON
// object with the agreed fields, the texts log cat prints, and the process a
// pid sibling's name tells.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "log/log_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using qktest::RunQklog;
using qktest::Arg;
using qktest::WriteLog;

// The objects of JSON Lines output; a line that is no JSON object fails the test.
std::vector<json> ParseLines(const std::string& out) {
  std::vector<json> objects;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    json object = json::parse(line, nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(object.is_object()) << "not a JSON object: " << line;
    if (object.is_object()) objects.push_back(object);
  }
  EXPECT_TRUE(out.empty() || out.back() == '\n') << "the last line has no line end";
  return objects;
}

// What log cat prints for the entries: a record's header is made again from
// its time and thread.
std::string AsLogCatText(const std::vector<json>& objects) {
  std::string text;
  for (const json& object : objects) {
    if (object["kind"] == "record") {
      std::string time = object["time"];
      if (time.size() > 10) time[10] = ' ';
      text += "#" + time + "#[" + std::to_string(object["thread"].get<int64_t>()) + "]  ";
    }
    text += object["text"].get<std::string>() + "\n";
  }
  return text;
}

// Quotes, backslashes, control characters, lone surrogates (high and low),
// text beyond the BMP, a record with line breaks, the banner, a memory status
// line and text before the first record; and a pid sibling with an archive.
class LogJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteLog(dir_ / "Log.txt",
             u"left over\r\n"
             u"-------------------Your System-------------------\r\n"
             u"Processor:\tCPU\r\n"
             u"-------------------------------------------------\r\n\r\n"
             u"#2024-03-05 14:07:10.250#[2]  say \"hi\" C:\\Logs\\ \x01\x1F\t\b\f end\r\n"
             u"#2024-03-05 14:07:11.000#[17]  lone \xD800 and \xDC00 here, \U0001F600 \u65E5 caf\u00E9\r\n"
             u"first line\r\n"
             u"  second line\r\n"
             u"Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)\r\n"
             u"#2024-03-05 14:08:00.999#[-5]  last\r\n");
    WriteLog(dir_ / "2024_03_05_14_07_08_Log.4321.txt", u"#2024-03-05 14:07:08.000#[9]  archived sibling\r\n");
    WriteLog(dir_ / "Log.4321.txt", u"#2024-03-05 14:07:09.000#[9]  live sibling\r\n");
  }

  qktest::TempDir dir_;
};

TEST_F(LogJsonTest, EveryEntryIsOneObjectWithTheAgreedFields) {
  auto result = RunQklog({"log", "cat", "--json", "--name", "Log.txt", Arg(dir_.path())});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<json> objects = ParseLines(result.out);

  const json null;
  struct Expected {
    const char* kind;
    json time, thread;
    std::string text;
  };
  const Expected expected[] = {
      {"text", null, null, "left over"},
      {"banner", null, null,
       "-------------------Your System-------------------\nProcessor:\tCPU\n"
       "-------------------------------------------------\n"},
      {"record", "2024-03-05T14:07:10.250", 2, "say \"hi\" C:\\Logs\\ \x01\x1F\t\b\f end"},
      {"record", "2024-03-05T14:07:11.000", 17,
       "lone \xEF\xBF\xBD and \xEF\xBF\xBD here, \xF0\x9F\x98\x80 \xE6\x97\xA5 caf\xC3\xA9\nfirst line\n  second line"},
      {"memory", null, null, "Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)"},
      {"record", "2024-03-05T14:08:00.999", -5, "last"},
  };
  ASSERT_EQ(objects.size(), std::size(expected)) << result.out;
  for (size_t i = 0; i < objects.size(); ++i) {
    const json& object = objects[i];
    SCOPED_TRACE("entry " + std::to_string(i) + ": " + object.dump());
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "kind", "process", "text", "thread", "time"}));
    EXPECT_EQ(object["file"], "Log.txt");
    EXPECT_EQ(object["kind"], expected[i].kind);
    EXPECT_EQ(object["time"], expected[i].time);
    EXPECT_EQ(object["thread"], expected[i].thread);
    EXPECT_EQ(object["process"], null);  // no sibling name, no dump
    EXPECT_EQ(object["text"], expected[i].text);
  }

  // Control characters are escaped, never written raw.
  for (char c = 1; c < 0x20; ++c) {
    if (c != '\n') {
      EXPECT_EQ(result.out.find(c), std::string::npos) << "raw control character " << int(c);
    }
  }
  EXPECT_NE(result.out.find("\\u0001\\u001f\\t\\b\\f"), std::string::npos) << result.out;

  // The same texts as log cat prints.
  auto plain = RunQklog({"log", "cat", "--name", "Log.txt", Arg(dir_.path())});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(AsLogCatText(objects), plain.out);
}

TEST_F(LogJsonTest, APidSiblingNamesItsProcessInEveryFile) {
  struct Case {
    std::vector<std::string> args;
    const char* lastFile;
  };
  const Case cases[] = {
      {{"--name", "Log.4321.txt", Arg(dir_.path())}, "Log.4321.txt"},
      {{Arg(dir_ / "Log.4321.txt")}, "Log.4321.txt"},
      {{Arg(dir_ / "2024_03_05_14_07_08_Log.4321.txt")}, "2024_03_05_14_07_08_Log.4321.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {"log", "cat", "--json"};
    command.insert(command.end(), c.args.begin(), c.args.end());
    auto result = RunQklog(command);
    SCOPED_TRACE(c.args.back());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<json> objects = ParseLines(result.out);
    ASSERT_FALSE(objects.empty());
    for (const json& object : objects) EXPECT_EQ(object["process"], 4321) << object.dump();
    EXPECT_EQ(objects.back()["file"], c.lastFile);
  }
  auto both = RunQklog({"log", "cat", "--json", "--name", "Log.4321.txt", Arg(dir_.path())});
  std::vector<json> objects = ParseLines(both.out);
  ASSERT_EQ(objects.size(), 2u) << both.out;
  EXPECT_EQ(objects[0]["file"], "2024_03_05_14_07_08_Log.4321.txt");
  EXPECT_EQ(objects[0]["text"], "archived sibling");
  EXPECT_EQ(objects[1]["file"], "Log.4321.txt");
  EXPECT_EQ(objects[1]["text"], "live sibling");

  // Names that only look like siblings tell no process.
  fs::create_directory(dir_ / "Other");
  for (const char* name : {"Log.txt", "Log.12a.txt", "Log..txt", "Log.99999999999.txt", "Log.0.txt", "12.txt"}) {
    WriteLog(dir_ / "Other" / name, u"#2024-03-05 14:07:09.000#[9]  x\r\n");
    auto result = RunQklog({"log", "cat", "--json", Arg(dir_ / "Other" / name)});
    EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
    std::vector<json> objects = ParseLines(result.out);
    ASSERT_EQ(objects.size(), 1u) << name;
    EXPECT_EQ(objects[0]["process"], json()) << name;
  }
}

// Text is looked at several bytes at a time: a character to escape or check
// at any place of a run of plain text is still seen.
TEST(LogJson, EscapesAtEveryPlaceOfARun) {
  qktest::TempDir dir;
  std::u16string text;
  int record = 0;
  for (const char16_t* special : {u"\"", u"\\", u"\x01", u"\x1F", u"\u00E9", u"\U0001F600", u"\xDC00"}) {
    for (size_t at = 0; at <= 17; ++at) {
      std::u16string message(17, u'a');
      message.insert(at, special);
      char header[40];
      std::snprintf(header, sizeof header, "#2024-03-05 14:07:10.%03d#[1]  ", record++);
      text += std::u16string(header, header + std::char_traits<char>::length(header)) + message + u"\r\n";
    }
  }
  WriteLog(dir / "Log.txt", text);
  auto result = RunQklog({"log", "cat", "--json", Arg(dir / "Log.txt")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<json> objects = ParseLines(result.out);
  EXPECT_EQ(objects.size(), static_cast<size_t>(record));
  auto plain = RunQklog({"log", "cat", Arg(dir / "Log.txt")});
  EXPECT_EQ(AsLogCatText(objects), plain.out);
}

TEST_F(LogJsonTest, FiltersSelectTheSameRecordsAsWithoutJson) {
  const std::vector<std::vector<std::string>> filters = {
      {"--thread", "17"}, {"--thread", "-5"}, {"--grep", "second line"}, {"--grep", "\"hi\""},
      {"--since", "2024-03-05 14:07:11", "--until", "2024-03-05 14:08"}, {"--grep", "nowhere"},
  };
  for (const auto& filter : filters) {
    SCOPED_TRACE(filter[0] + " " + filter[1]);
    std::vector<std::string> args = {"log", "cat", "--name", "Log.txt"};
    args.insert(args.end(), filter.begin(), filter.end());
    args.push_back(Arg(dir_.path()));
    auto plain = RunQklog(args);
    args.insert(args.begin() + 2, "--json");
    auto result = RunQklog(args);
    EXPECT_EQ(result.exitCode, plain.exitCode) << result.err;
    std::vector<json> objects = ParseLines(result.out);
    for (const json& object : objects) EXPECT_EQ(object["kind"], "record");
    EXPECT_EQ(AsLogCatText(objects), plain.out);
  }
}

}  // namespace
