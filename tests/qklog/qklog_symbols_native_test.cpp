// Names for a fault inside QK_Log.dll (QKLogEx given "%s" and a pointer to an
// unmapped page; the fault itself is in Wine's msvcrt.dll): from the build's
// folder or from a symbol store, QK_Log.dll's frames have a function of the
// library, a .cpp file named as the repository names it ("src/...") and a
// line; with both builds in one store each dump is named from its own build:
// the second build's lines of process_log.cpp stand QKLOG_SECOND_BUILD_SHIFT
// lower, and the host's Middle calls Inner from the line its source says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "dump/dump_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::Arg;

const char kWineDlls[] = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

struct Build {
  const char* folder;
  int shift;               // lines process_log.cpp stands lower
  const char* callMarker;  // the comment on Middle's call of Inner in this build
};
const Build kBuilds[] = {{"in_library", 0, "// the first build's call"},
                         {"second-build/in_library", QKLOG_SECOND_BUILD_SHIFT, "// the second build's call"}};

// The line of the fault host's source that holds `marker`.
int SourceLine(const std::string& marker) {
  std::ifstream in(fs::path(QKLOG_SOURCE_DIR) / "tests" / "dump" / "fault_host.cpp");
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(marker) != std::string::npos) return number;
  }
  return 0;
}

nlohmann::json CrashingFrames(const std::vector<std::string>& args) {
  auto result = qktest::RunQklog(args);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  nlohmann::json doc = nlohmann::json::parse(result.out);
  return doc["threads"][doc["crash_info"]["crashing_thread"].get<int>()]["frames"];
}

std::vector<nlohmann::json> FramesOf(const nlohmann::json& frames, const std::string& module) {
  std::vector<nlohmann::json> found;
  for (const nlohmann::json& frame : frames)
    if (frame["module"] == module) found.push_back(frame);
  return found;
}

class SymbolsNative : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Build& build : kBuilds) {
      ASSERT_FALSE(dumptest::FaultDump(build.folder).empty()) << build.folder << ": made by the cross build";
      auto added = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(Folder(build) / "QK_Log.dll"),
                                     Arg(Folder(build) / "fault_host.exe")});
      ASSERT_EQ(added.exitCode, 0) << added.err;
    }
  }
  static fs::path Folder(const Build& build) { return dumptest::FaultDumpFolder(build.folder); }
  // The crashing thread's frames, read with the build's own folder or with the store.
  nlohmann::json Frames(const Build& build, bool fromStore) {
    std::vector<std::string> args = {"dump", "show", "--json", "--modules", kWineDlls};
    args.insert(args.end(), {fromStore ? "--symbols" : "--modules", Arg(fromStore ? store_ : Folder(build))});
    args.push_back(Arg(dumptest::FaultDump(build.folder)));
    return CrashingFrames(args);
  }

  qktest::TempDir dir_;
  fs::path store_ = dir_ / "store";
};

TEST_F(SymbolsNative, LibraryFramesHaveFunctionFileAndLine) {
  for (const Build& build : kBuilds) {
    for (bool fromStore : {false, true}) {
      SCOPED_TRACE(std::string(build.folder) + (fromStore ? ", from the store" : ", from its folder"));
      nlohmann::json frames = Frames(build, fromStore);
      EXPECT_EQ(frames[0]["module"], "msvcrt.dll");
      std::vector<nlohmann::json> library = FramesOf(frames, "QK_Log.dll");
      ASSERT_FALSE(library.empty()) << frames.dump(1);
      bool sawQkLogEx = false;
      for (const nlohmann::json& frame : library) {
        SCOPED_TRACE(frame.dump());
        ASSERT_TRUE(frame["function"].is_string() && frame["file"].is_string() && frame["line"].is_number());
        // Relative to the repository, as its sources lie in it: no folder of the machine that built it.
        std::string file = frame["file"];
        EXPECT_EQ(file.rfind("src/", 0), 0u);
        EXPECT_TRUE(fs::is_regular_file(fs::path(QKLOG_SOURCE_DIR) / file));
        EXPECT_EQ(fs::path(file).extension(), ".cpp");
        EXPECT_GT(frame["line"].get<int>(), 0);
        sawQkLogEx = sawQkLogEx || frame["function"] == "QKLogEx";
      }
      EXPECT_TRUE(sawQkLogEx);
    }
  }
}

TEST_F(SymbolsNative, EachDumpIsNamedFromItsOwnBuild) {
  nlohmann::json first = Frames(kBuilds[0], true);
  for (const Build& build : kBuilds) {
    SCOPED_TRACE(build.folder);
    nlohmann::json stored = Frames(build, true);
    // The store gives what the build's own folder gives, frame by frame.
    EXPECT_EQ(stored, Frames(build, false));
    std::vector<nlohmann::json> library = FramesOf(stored, "QK_Log.dll"), firstLibrary = FramesOf(first, "QK_Log.dll");
    ASSERT_EQ(library.size(), firstLibrary.size());
    for (size_t i = 0; i < library.size(); ++i) {
      bool shifted = fs::path(library[i]["file"].get<std::string>()).filename() == "process_log.cpp";
      EXPECT_EQ(library[i]["line"].get<int>(), firstLibrary[i]["line"].get<int>() + (shifted ? build.shift : 0))
          << library[i].dump();
    }
    bool sawMiddle = false;
    for (const nlohmann::json& frame : FramesOf(stored, "fault_host.exe")) {
      if (frame["function"] != "Middle") continue;
      sawMiddle = true;
      EXPECT_EQ(frame["line"].get<int>(), SourceLine(build.callMarker));
    }
    EXPECT_TRUE(sawMiddle) << stored.dump(1);
  }
}

}  // namespace
