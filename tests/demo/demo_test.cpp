// Also covers main.cpp (the demo host's), demo_log.cpp, demo_crash.cpp, demo_settings.cpp.
// Also covers demo_errors.cpp, demo_util.cpp, demo_xml.cpp, demo_xmp.cpp.
// The demo host, run headless in a folder of its own: it goes through every
// family and ends normally, and the process log it leaves has records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "qklog/run_program.h"
#include "support/log_text.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(Demo, RunsEverySectionInOrderAndLeavesAProcessLog) {
  qktest::TempDir dir;
  const fs::path demo = dir / L"qklog_demo.exe";
  fs::copy_file(qktest::BuildOutputPath(QKLOG_DEMO_PATH), demo);
  fs::copy_file(qktest::BuiltDllPath(), dir / L"QK_Log.dll");
  fs::copy_file(qktest::BuildOutputPath(QKLOG_BUGSPLAT_FULL), dir / L"BugSplat64.dll");

  qktest::ProgramResult run = qktest::RunProgram(demo, {});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The demo's standard output is in text mode: its line ends are "\r\n".
  run.out.erase(std::remove(run.out.begin(), run.out.end(), '\r'), run.out.end());

  const std::vector<std::string> sections = {
      "Process log",
      "A module's own LogFile through a rotation",
      "Crash reporting",
      "Settings stored and read back",
      "The adapter behind a Direct3D 11 device",
      "Decode memory estimates",
      "Error registry",
      "MD5 digests",
      "Base64",
      "XML: build and save with XMLCreate",
      "XML: read back with XMLParse",
      "XMP packet written and read back",
      "XMP packet injected into an ASF file",
  };
  size_t at = 0;
  for (const std::string& title : sections) {
    size_t found = run.out.find("\n== " + title + " ==\n", at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << title << "\n" << run.out;
    if (found != std::string::npos) at = found;
  }

  std::vector<std::wstring> lines = qktest::Lines(qktest::ReadProcessLog(dir.path()));
  size_t records = 0;
  for (const std::wstring& line : lines)
    if (!qktest::MessageOf(line).empty()) ++records;
  EXPECT_GT(records, 0u);
}

}  // namespace
