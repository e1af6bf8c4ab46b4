// qklog dump show natively, on the real dumps: agreement with Breakpad's
// minidump_stackwalk -m (the npm package "minidump", installed by
// scripts/setup.sh) on the exception, the crashing thread, the modules and
// frame 0 of the fault host's dumps, and on every frame of every thread of
// the real dumps other writers made (../shared/dumps); and source names from
// the host's DWARF through llvm-symbolizer.
// Also covers readers/pipeline/frame_source_names_posix.cpp
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <sstream>

#include "dump/dump_bytes.h"
#include "qklog/run_program.h"

namespace {

namespace fs = std::filesystem;

const char* const kKinds[] = {"null_write", "unmapped_read", "divide_by_zero", "illegal_instruction"};

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  if (!line.empty() && line.back() == separator) fields.push_back("");
  return fields;
}

uint64_t Number(const std::string& hex) { return std::stoull(hex, nullptr, 16); }

// Runs both readers on the dump and compares what minidump_stackwalk -m
// prints: the crash, the modules and frame 0 of the crashing thread, or with
// `everyFrame` every frame of every thread it lists.
void CompareWithBreakpad(const fs::path& dump, bool everyFrame) {
  auto breakpad = qktest::RunProgram(QKLOG_BREAKPAD_STACKWALK, {"-m", dump.string()});
  ASSERT_EQ(breakpad.exitCode, 0) << breakpad.err;
  auto ours = qktest::RunQklog({"dump", "show", "--json", dump.string()});
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  nlohmann::json doc = nlohmann::json::parse(ours.out);

  std::vector<std::vector<std::string>> modules;
  std::string crashThread;
  bool sawCrash = false, sawFrameZero = false;
  size_t framesCompared = 0;
  std::istringstream lines(breakpad.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f = Split(line, '|');
    if (f.size() >= 4 && f[0] == "Crash") {
      sawCrash = true;
      EXPECT_EQ(doc["crash_info"]["type"], f[1]);
      EXPECT_EQ(Number(doc["crash_info"]["address"]), Number(f[2]));
      EXPECT_EQ(doc["crash_info"]["crashing_thread"], std::stoi(f[3]));
      crashThread = f[3];
    } else if (f.size() >= 8 && f[0] == "Module") {
      modules.push_back(f);
    } else if (f.size() >= 7 && f[0] == crashThread && f[1] == "0") {
      sawFrameZero = true;
      const nlohmann::json& frame = doc["threads"][std::stoi(crashThread)]["frames"][0];
      EXPECT_EQ(frame["module"], f[2]);
      EXPECT_EQ(Number(frame["module_offset"]), Number(f[6]));
    }
    if (everyFrame && f.size() >= 7 && !f[0].empty() && std::isdigit(static_cast<unsigned char>(f[0][0]))) {
      size_t thread = std::stoul(f[0]), index = std::stoul(f[1]);
      ASSERT_LT(thread, doc["threads"].size()) << line;
      const nlohmann::json& frames = doc["threads"][thread]["frames"];
      ASSERT_LT(index, frames.size()) << line;
      const nlohmann::json& frame = frames[index];
      EXPECT_EQ(frame["module"].is_null() ? std::string() : frame["module"].get<std::string>(), f[2]) << line;
      if (!f[2].empty()) {
        EXPECT_EQ(Number(frame["module_offset"]), Number(f[6])) << line;
      }
      ++framesCompared;
    }
  }
  if (everyFrame) {
    EXPECT_GT(framesCompared, 0u);
  }
  EXPECT_TRUE(sawCrash && sawFrameZero) << breakpad.out;
  ASSERT_EQ(doc["modules"].size(), modules.size());
  for (size_t i = 0; i < modules.size(); ++i) {
    const nlohmann::json& module = doc["modules"][i];
    EXPECT_EQ(module["filename"], modules[i][1]);
    EXPECT_EQ(Number(module["base_addr"]), Number(modules[i][5]));
    // Breakpad gives the last byte; we give the end, as minidump-stackwalk does.
    EXPECT_EQ(Number(module["end_addr"]), Number(modules[i][6]) + 1);
  }
}

TEST(DumpAgainstBreakpad, SameExceptionThreadModulesAndFrameZero) {
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    fs::path dump = dumptest::FaultDump(kind);
    ASSERT_FALSE(dump.empty()) << "no real dump in " << dumptest::FaultDumpsRoot();
    CompareWithBreakpad(dump, false);
  }
}

// Windows x86-64 and x86, a fast fail, a macOS dump with padded lists: the
// same crash, modules and frames, found without symbol files on both sides.
TEST(DumpAgainstBreakpad, RealDumpsOfOtherWritersFrameByFrame) {
  for (const char* name : {"electron__windows.dmp", "google__write_av_non_canonical.dmp",
                           "google__tiny-exe-fastfail.dmp", "google__minidump2.dmp", "getsentry__crash_macos.dmp"}) {
    SCOPED_TRACE(name);
    fs::path dump = dumptest::RealDump(name);
    ASSERT_TRUE(fs::exists(dump)) << dump;
    CompareWithBreakpad(dump, true);
  }
  // A fuzzer's shell without a thread list: Breakpad refuses it, and so do we, with the reason.
  fs::path shell = dumptest::RealDump("rust-minidump__invalid-record-count.dmp");
  EXPECT_NE(qktest::RunProgram(QKLOG_BREAKPAD_STACKWALK, {"-m", shell.string()}).exitCode, 0);
  auto ours = qktest::RunQklog({"dump", "show", shell.string()});
  EXPECT_EQ(ours.exitCode, 2);
  EXPECT_NE(ours.err.find("no thread list"), std::string::npos) << ours.err;
}

TEST(DumpSourceNames, FunctionFileAndLineFromTheHostsDwarf) {
  fs::path dump = dumptest::FaultDump("null_write");
  ASSERT_FALSE(dump.empty());
  auto result = qktest::RunQklog(
      {"dump", "show", "--json", "--modules", dumptest::FaultDumpFolder("null_write").string(), dump.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  nlohmann::json doc = nlohmann::json::parse(result.out);
  const nlohmann::json& frames = doc["threads"][doc["crash_info"]["crashing_thread"].get<int>()]["frames"];
  const char* names[] = {"Inner", "Middle", "Outer"};
  int lastLine = 1 << 30;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(frames[i]["function"], names[i]);
    ASSERT_TRUE(frames[i]["file"].is_string());
    // Relative to the project's root: no folder of the machine that built it.
    EXPECT_EQ(frames[i]["file"], "./tests/dump/fault_host.cpp");
    ASSERT_TRUE(frames[i]["line"].is_number());
    // Inner, Middle and Outer stand in that order in the file: each caller's line is further down.
    int line = frames[i]["line"];
    if (i > 0) {
      EXPECT_GT(line, lastLine);
    }
    lastLine = line;
  }
}

}  // namespace
