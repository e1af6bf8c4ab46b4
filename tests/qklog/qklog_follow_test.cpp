// Also covers log_follow.cpp.
// qklog log cat --follow on a live log that grows and rotates while it runs.
// Native only: the test drives a background process with POSIX calls.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <thread>

#include "log/log_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qktest::LogBytes;
using qktest::Utf16Le;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Append(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string Record(int second, const std::u16string& text) {
  std::u16string header = u"#2024-03-05 14:07:0" + std::u16string(1, u'0' + second) + u".000#[1]  ";
  return header + text + u"\r\n";
}

// Waits until `file` holds `text` (up to 20 s).
bool WaitFor(const fs::path& file, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (Slurp(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// What --follow (with --json when `json`) printed until it was stopped.
std::string FollowAcrossARotation(bool json) {
  qktest::TempDir dir;
  const fs::path live = dir / "Log" / "Log.txt";
  fs::create_directories(live.parent_path());
  qktest::WriteBytes(live, LogBytes(Record(1, u"one")));
  const fs::path out = dir / "out.txt";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string tool = qktest::QklogPath().string(), folder = live.parent_path().string();
  std::vector<char*> argv = {tool.data(), const_cast<char*>("log"), const_cast<char*>("cat"),
                             const_cast<char*>("--follow")};
  if (json) argv.push_back(const_cast<char*>("--json"));
  argv.push_back(folder.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  if (spawned != 0) return "";

  EXPECT_TRUE(WaitFor(out, "one"));
  // A record written in two pieces, as the engine's three writes may be seen.
  std::vector<uint8_t> two = Utf16Le(Record(2, u"two\r\nsecond line"));
  Append(live, std::vector<uint8_t>(two.begin(), two.begin() + 21));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Append(live, std::vector<uint8_t>(two.begin() + 21, two.end()));
  EXPECT_TRUE(WaitFor(out, "second line"));

  // Then three records at once, and a rotation before qklog looks again: the
  // last two reach only the archive.
  Append(live, Utf16Le(Record(3, u"three")));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Append(live, Utf16Le(Record(4, u"four") + Record(5, u"five")));
  fs::rename(live, live.parent_path() / "2024_03_05_14_07_05_Log.txt");
  qktest::WriteBytes(live, LogBytes(Record(6, u"six")));
  EXPECT_TRUE(WaitFor(out, "six"));
  Append(live, Utf16Le(Record(7, u"seven")));
  EXPECT_TRUE(WaitFor(out, "seven"));

  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return Slurp(out);
}

TEST(QklogFollow, KeepsReadingAcrossARotation) {
  EXPECT_EQ(FollowAcrossARotation(false),
            "#2024-03-05 14:07:01.000#[1]  one\n"
            "#2024-03-05 14:07:02.000#[1]  two\nsecond line\n"
            "#2024-03-05 14:07:03.000#[1]  three\n"
            "#2024-03-05 14:07:04.000#[1]  four\n"
            "#2024-03-05 14:07:05.000#[1]  five\n"
            "#2024-03-05 14:07:06.000#[1]  six\n"
            "#2024-03-05 14:07:07.000#[1]  seven\n");
}

// The records that reach only the archive name the file they were read from.
TEST(QklogFollow, KeepsReadingAcrossARotationAsJson) {
  const char* const records[][3] = {
      {"Log.txt", "1", "one"}, {"Log.txt", "2", "two\\nsecond line"},
      {"Log.txt", "3", "three"}, {"2024_03_05_14_07_05_Log.txt", "4", "four"},
      {"2024_03_05_14_07_05_Log.txt", "5", "five"}, {"Log.txt", "6", "six"}, {"Log.txt", "7", "seven"},
  };
  std::string expected;
  for (const auto& record : records) {
    expected += std::string("{\"file\":\"") + record[0] + "\",\"kind\":\"record\",\"time\":\"2024-03-05T14:07:0" +
                record[1] + ".000\",\"thread\":1,\"process\":null,\"text\":\"" + record[2] + "\"}\n";
  }
  EXPECT_EQ(FollowAcrossARotation(true), expected);
}

}  // namespace
