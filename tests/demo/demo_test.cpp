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

// The demo runs once, in a folder of its own, for every test here.
class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new qktest::TempDir;
    const fs::path demo = *dir_ / L"qklog_demo.exe";
    fs::copy_file(qktest::BuildOutputPath(QKLOG_DEMO_PATH), demo);
    fs::copy_file(qktest::BuiltDllPath(), *dir_ / L"QK_Log.dll");
    fs::copy_file(qktest::BuildOutputPath(QKLOG_BUGSPLAT_FULL), *dir_ / L"BugSplat64.dll");
    run_ = new qktest::ProgramResult(qktest::RunProgram(demo, {}));
    // The demo's standard output is in text mode: its line ends are "\r\n".
    std::string& out = run_->out;
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    KeepLogFolder();
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }

  // The build keeps a copy of the Log folder the demo left: the README's
  // picture of qklog report is made from it.
  static void KeepLogFolder() {
    const fs::path kept = qktest::BuildOutputPath(QKLOG_DEMO_LOG_DIR);
    std::error_code ec;
    fs::remove_all(kept, ec);
    fs::create_directories(kept, ec);
    fs::copy(*dir_ / L"Log", kept / L"Log", fs::copy_options::recursive, ec);
  }

  // The files (not folders) of a folder the demo left, by name.
  static std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
  }

  // True when a line of the output is `line` exactly.
  static bool HasLine(const std::string& line) {
    return ("\n" + run_->out).find("\n" + line + "\n") != std::string::npos;
  }

  static qktest::TempDir* dir_;
  static qktest::ProgramResult* run_;
};

qktest::TempDir* Demo::dir_ = nullptr;
qktest::ProgramResult* Demo::run_ = nullptr;

TEST_F(Demo, RunsEverySectionInOrderAndLeavesAProcessLog) {
  const qktest::ProgramResult& run = *run_;
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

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

  std::vector<std::wstring> lines = qktest::Lines(qktest::ReadProcessLog(dir_->path()));
  size_t records = 0;
  for (const std::wstring& line : lines)
    if (!qktest::MessageOf(line).empty()) ++records;
  EXPECT_GT(records, 0u);
}

// The module's log folder is listed after its LogFile closed, and the fault
// files after the filter wrote them: each listed line names a file that is
// there, with the size it has.
TEST_F(Demo, ListsTheFilesItWroteWithTheirSizes) {
  ASSERT_EQ(run_->exitCode, 0) << run_->out << run_->err;
  const std::vector<fs::path> moduleLogs = FilesIn(dir_->path() / L"DemoLogs");
  EXPECT_EQ(moduleLogs.size(), 2u) << "the live log and one archive";
  for (const fs::path& file : moduleLogs) {
    char size[32];
    snprintf(size, sizeof size, "%10llu", static_cast<unsigned long long>(fs::file_size(file)));
    const std::string line = std::string("  ") + size + "  " + file.u8string();
    EXPECT_TRUE(HasLine(line)) << line << "\n" << run_->out;
  }

  size_t faultFiles = 0;
  for (const fs::path& file : FilesIn(dir_->path() / L"Log")) {
    const std::string name = file.filename().string();
    if (name != "FaultReport.txt" && name.find("_Fault_") == std::string::npos) continue;
    ++faultFiles;
    const std::string line = "  " + file.u8string() + ": " +
                             std::to_string(fs::file_size(file)) + " bytes";
    EXPECT_TRUE(HasLine(line)) << line << "\n" << run_->out;
  }
  EXPECT_EQ(faultFiles, 2u) << "the dump and the report";
}

}  // namespace
