// qklog symbols add / list and dump show --symbols, natively and as
// qklog.exe: the store's layout keyed by the ids dump show prints, adding
// twice, two runs at once, and bad input (no PE file, a cut one, a store that
// is a file, a debug file of another build). The builds are the two that
// make_fault_dumps.sh ran the fault host of (tests/dump/second_build.cmake).
// Also covers symbols_command.cpp, symbol_store.cpp
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "dump/dump_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::Arg;

const char kFirst[] = "in_library";
const char kSecond[] = "second-build/in_library";

fs::path BuildFile(const char* build, const char* name) { return dumptest::FaultDumpFolder(build) / name; }

// Every file under the store, relative, with "/" (temporary files included).
std::vector<std::string> StoreFiles(const fs::path& store) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(store, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), store).generic_u8string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

nlohmann::json ModuleNamed(const nlohmann::json& doc, const std::string& name) {
  for (const nlohmann::json& module : doc["modules"])
    if (module["filename"] == name) return module;
  return nlohmann::json();
}

class Symbols : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* build : {kFirst, kSecond}) {
      ASSERT_TRUE(fs::exists(BuildFile(build, "QK_Log.dll.debug")))
          << BuildFile(build, "QK_Log.dll.debug") << ": the cross build's make_fault_dumps tests make it";
    }
  }
  qktest::TempDir dir_;
  fs::path store_ = dir_ / "store";
};

TEST_F(Symbols, AddFilesEachBuildUnderTheIdsDumpShowPrints) {
  auto added = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(BuildFile(kFirst, "QK_Log.dll")),
                                 Arg(BuildFile(kFirst, "fault_host.exe"))});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  auto shown = qktest::RunQklog({"dump", "show", "--json", Arg(dumptest::FaultDump(kFirst))});
  nlohmann::json doc = nlohmann::json::parse(shown.out);
  nlohmann::json dll = ModuleNamed(doc, "QK_Log.dll"), host = ModuleNamed(doc, "fault_host.exe");
  ASSERT_TRUE(dll["code_id"].is_string() && host["code_id"].is_string()) << shown.out;
  EXPECT_TRUE(dll["debug_id"].is_null());  // Wine's dump writer leaves the CodeView record empty

  const std::string dllPath = "QK_Log.dll/" + dll["code_id"].get<std::string>() + "/QK_Log.dll";
  const std::string hostPath = "fault_host.exe/" + host["code_id"].get<std::string>() + "/fault_host.exe";
  // The DLL has no build id (see QKLogBuild.cmake): its debug file is filed
  // beside it under its code id. In byte order: the DLL, its debug file, the host.
  std::vector<std::string> files = StoreFiles(store_);
  ASSERT_EQ(files.size(), 3u) << added.out;
  const std::string debugPath = "QK_Log.dll/" + dll["code_id"].get<std::string>() + "/QK_Log.dll.debug";
  EXPECT_EQ(files[0], dllPath);
  EXPECT_EQ(files[1], debugPath);
  EXPECT_EQ(files[2], hostPath);
  EXPECT_EQ(qktest::ReadBytes(store_ / dllPath), qktest::ReadBytes(BuildFile(kFirst, "QK_Log.dll")));
  EXPECT_EQ(qktest::ReadBytes(store_ / debugPath), qktest::ReadBytes(BuildFile(kFirst, "QK_Log.dll.debug")));
  EXPECT_NE(added.out.find("stored " + dllPath + "\n"), std::string::npos) << added.out;

  auto listed = qktest::RunQklog({"symbols", "list", Arg(store_)});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::string expected;
  for (const std::string& file : files) expected += file + "  " + std::to_string(fs::file_size(store_ / file)) + " bytes\n";
  EXPECT_EQ(listed.out, expected);

  // The same files again: nothing changes, and says so.
  fs::file_time_type written = fs::last_write_time(store_ / dllPath);
  auto again = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(BuildFile(kFirst, "QK_Log.dll"))});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("already stored " + dllPath), std::string::npos) << again.out;
  EXPECT_EQ(again.out.find("\nstored"), std::string::npos);
  EXPECT_EQ(StoreFiles(store_), files);
  EXPECT_EQ(fs::last_write_time(store_ / dllPath), written);
}

TEST_F(Symbols, TwoRunsAddingAtOnceLeaveEveryFileWholeAndNoTemporaryFile) {
  std::vector<std::string> args = {"symbols", "add", Arg(store_)};
  for (const char* build : {kFirst, kSecond})
    for (const char* name : {"QK_Log.dll", "fault_host.exe"}) args.push_back(Arg(BuildFile(build, name)));
  qktest::ProgramResult a, b;
  std::thread first([&] { a = qktest::RunQklog(args); });
  std::thread second([&] { b = qktest::RunQklog(args); });
  first.join();
  second.join();
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  std::vector<std::string> files = StoreFiles(store_);
  EXPECT_EQ(files.size(), 6u);  // two DLLs, two debug files, two hosts
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_EQ(file.find(".adding-"), std::string::npos);
    std::string name = fs::path(file).filename().u8string();
    std::vector<unsigned char> bytes = qktest::ReadBytes(store_ / file);
    EXPECT_TRUE(bytes == qktest::ReadBytes(BuildFile(kFirst, name.c_str())) ||
                bytes == qktest::ReadBytes(BuildFile(kSecond, name.c_str())));
  }
}

TEST_F(Symbols, RefusesWhatIsNoWholePeFileAndWritesNothing) {
  std::vector<unsigned char> dll = qktest::ReadBytes(BuildFile(kFirst, "QK_Log.dll"));
  ASSERT_GT(dll.size(), 0x20000u);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty.dll", {}, "not a PE file"},
      {"notes.dll", {'M', 'Z', ' ', 'n', 'o', 't', 'e', 's'}, "not a PE file"},
      {"headers.dll", std::vector<unsigned char>(dll.begin(), dll.begin() + 0x400), "a truncated PE file"},
      {"QK_Log.dll", std::vector<unsigned char>(dll.begin(), dll.begin() + 0x20000), "a truncated PE file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir_ / "input" / c.name;
    fs::create_directories(file.parent_path());
    qktest::WriteBytes(file, c.bytes);
    auto result = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(file)});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_TRUE(StoreFiles(store_).empty());
  }
  // A good file beside a bad one: the good one is stored, the exit says a file was refused.
  auto mixed = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(dir_ / "input" / "notes.dll"),
                                 Arg(BuildFile(kFirst, "fault_host.exe"))});
  EXPECT_EQ(mixed.exitCode, 2);
  EXPECT_EQ(StoreFiles(store_).size(), 1u);
}

TEST_F(Symbols, AStoreThatIsAFileIsRefused) {
  qktest::WriteText(store_, "not a folder");
  auto added = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(BuildFile(kFirst, "QK_Log.dll"))});
  EXPECT_EQ(added.exitCode, 2);
  EXPECT_NE(added.err.find("not a folder"), std::string::npos) << added.err;
  auto listed = qktest::RunQklog({"symbols", "list", Arg(store_)});
  EXPECT_EQ(listed.exitCode, 2);
  auto shown = qktest::RunQklog({"dump", "show", "--symbols", Arg(store_), Arg(dumptest::FaultDump(kFirst))});
  EXPECT_EQ(shown.exitCode, 2);
  EXPECT_NE(shown.err.find("not a folder"), std::string::npos) << shown.err;
  auto missing = qktest::RunQklog({"dump", "show", "--symbols", Arg(dir_ / "none"), Arg(dumptest::FaultDump(kFirst))});
  EXPECT_EQ(missing.exitCode, 2);
}

TEST_F(Symbols, ADebugFileOfAnotherBuildIsNamedAndLeftOut) {
  // The first build's DLL with the second build's debug file beside it.
  fs::path mixed = dir_ / "mixed";
  fs::create_directories(mixed);
  fs::copy_file(BuildFile(kFirst, "QK_Log.dll"), mixed / "QK_Log.dll");
  fs::copy_file(BuildFile(kSecond, "QK_Log.dll.debug"), mixed / "QK_Log.dll.debug");
  auto added = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(mixed / "QK_Log.dll")});
  EXPECT_EQ(added.exitCode, 1);
  EXPECT_NE(added.err.find("a debug file of another build"), std::string::npos) << added.err;
  std::vector<std::string> files = StoreFiles(store_);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::path(files[0]).filename(), "QK_Log.dll");

  // Read with that folder, the module's file is taken and its debug file is not, with the reason.
  auto shown = qktest::RunQklog({"dump", "show", "--json", "--modules", Arg(mixed), Arg(dumptest::FaultDump(kFirst))});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  nlohmann::json dll = ModuleNamed(nlohmann::json::parse(shown.out), "QK_Log.dll");
  EXPECT_EQ(dll["loaded_symbols"], true);
  EXPECT_TRUE(dll["files"]["debug"].is_null());
  EXPECT_NE(dll["files"]["problem"].get<std::string>().find("a debug file of another build"), std::string::npos);
}

TEST_F(Symbols, AStoreOfTheOtherBuildOnlyGivesScanFramesAndSaysWhy) {
  auto added = qktest::RunQklog({"symbols", "add", Arg(store_), Arg(BuildFile(kSecond, "QK_Log.dll")),
                                 Arg(BuildFile(kSecond, "fault_host.exe"))});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  auto json = qktest::RunQklog({"dump", "show", "--json", "--symbols", Arg(store_), Arg(dumptest::FaultDump(kFirst))});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  nlohmann::json doc = nlohmann::json::parse(json.out);
  nlohmann::json dll = ModuleNamed(doc, "QK_Log.dll");
  EXPECT_EQ(dll["loaded_symbols"], false);
  EXPECT_EQ(dll["missing_symbols"], true);
  std::string problem = dll["files"]["problem"].get<std::string>();
  EXPECT_NE(problem.find("no QK_Log.dll of code id " + dll["code_id"].get<std::string>()), std::string::npos) << problem;
  EXPECT_NE(problem.find("other builds"), std::string::npos) << problem;
  const nlohmann::json& frames = doc["threads"][doc["crash_info"]["crashing_thread"].get<int>()]["frames"];
  ASSERT_GE(frames.size(), 2u);
  for (size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i]["trust"], "scan");
    EXPECT_TRUE(frames[i]["line"].is_null());
  }
  auto text = qktest::RunQklog({"dump", "show", "--symbols", Arg(store_), Arg(dumptest::FaultDump(kFirst))});
  EXPECT_NE(text.out.find("      no file taken: " + Arg(store_) + ": no QK_Log.dll of code id"), std::string::npos)
      << text.out;
}

// --modules A --modules B, A holding a copy of QK_Log.dll without its debug
// file and B the build's DLL with QK_Log.dll.debug: the DLL is taken from A
// and its debug file from B (before, it was looked for beside A's copy only:
// "no debug file"). B second with another build's debug file in A: A's is
// named as another build's and passed over. A alone: none, and why.
TEST_F(Symbols, TheDebugFileIsFoundInAnyModulesFolder) {
  const fs::path a = dir_ / "a", stale = dir_ / "stale";
  fs::create_directories(a);
  fs::create_directories(stale);
  fs::copy_file(BuildFile(kFirst, "QK_Log.dll"), a / "QK_Log.dll");
  fs::copy_file(BuildFile(kFirst, "QK_Log.dll"), stale / "QK_Log.dll");
  fs::copy_file(BuildFile(kSecond, "QK_Log.dll.debug"), stale / "QK_Log.dll.debug");
  const fs::path b = dumptest::FaultDumpFolder(kFirst);
  struct Case {
    const char* name;
    std::vector<fs::path> folders;
    fs::path debug;           // the debug file taken; empty: none
    const char* problem;      // part of files.problem; "" for none
    const char* note;         // part of a note; "" for none
  };
  const Case cases[] = {
      {"a copy first, the build's folder second", {a, b}, b / "QK_Log.dll.debug", "", ""},
      {"another build's debug file first", {stale, b}, b / "QK_Log.dll.debug", "", ""},
      {"the copy alone", {a}, fs::path(), "QK_Log.dll.debug is neither beside ", ""},
      {"another build's debug file alone", {stale}, fs::path(), "a debug file of another build",
       "debug file not taken, its frames named by exports only: QK_Log.dll: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"dump", "show", "--json"};
    for (const fs::path& folder : c.folders) args.insert(args.end(), {"--modules", Arg(folder)});
    args.push_back(Arg(dumptest::FaultDump(kFirst)));
    auto shown = qktest::RunQklog(args);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    nlohmann::json doc = nlohmann::json::parse(shown.out);
    nlohmann::json dll = ModuleNamed(doc, "QK_Log.dll");
    EXPECT_EQ(dll["files"]["image"], Arg(c.folders[0] / "QK_Log.dll"));
    if (c.debug.empty()) {
      EXPECT_TRUE(dll["files"]["debug"].is_null()) << dll.dump();
    } else {
      EXPECT_EQ(dll["files"]["debug"], Arg(c.debug));
    }
    std::string problem = dll["files"]["problem"].is_null() ? "" : dll["files"]["problem"].get<std::string>();
    EXPECT_EQ(problem.empty(), *c.problem == '\0') << problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    // A refused debug file is also named under notes; a missing one is not.
    size_t debugNotes = 0, matching = 0;
    for (const nlohmann::json& note : doc["notes"]) {
      debugNotes += note.get<std::string>().rfind("debug file not taken", 0) == 0;
      matching += *c.note != '\0' && note.get<std::string>().rfind(c.note, 0) == 0;
    }
    EXPECT_EQ(debugNotes, *c.note != '\0' ? 1u : 0u) << doc["notes"].dump();
    EXPECT_EQ(matching, debugNotes) << doc["notes"].dump();
  }
  // The text names the files under the module.
  auto text = qktest::RunQklog({"dump", "show", "--modules", Arg(a), "--modules", Arg(b), Arg(dumptest::FaultDump(kFirst))});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("      file: " + Arg(a / "QK_Log.dll") + "\n      debug file: " + Arg(b / "QK_Log.dll.debug") + "\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("no debug file"), std::string::npos) << text.out;
}

// A dump as real Windows writes it: the module's CodeView record names its
// PDB and debug id.
TEST(DumpModuleIds, CodeViewRecordGivesDebugFileAndDebugId) {
  dumptest::DumpBuilder builder;
  const std::u16string name = u"C:\\Editor\\QK_Log.dll";
  dumptest::Bytes nameBytes;
  dumptest::AppendU32(&nameBytes, static_cast<uint32_t>(name.size() * 2));
  for (char16_t c : name) {
    nameBytes.push_back(static_cast<uint8_t>(c));
    nameBytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  uint32_t nameAt = builder.Data(nameBytes);
  dumptest::Bytes codeView = {'R', 'S', 'D', 'S', 0xE5, 0x32, 0x98, 0x5A, 0x7D, 0x28, 0x0B, 0x4A,
                              0x8B, 0xC8, 0xFC, 0x8A, 0xD1, 0xDE, 0x66, 0xE7, 2, 0, 0, 0};
  for (char c : std::string("QK_Log.pdb")) codeView.push_back(static_cast<uint8_t>(c));
  codeView.push_back(0);
  uint32_t codeViewAt = builder.Data(codeView);
  dumptest::Bytes modules;
  dumptest::AppendU32(&modules, 1);
  modules.resize(4 + 108, 0);
  dumptest::PutU64(&modules, 4, 0x180000000);
  dumptest::PutU32(&modules, 4 + 8, 0x188000);
  dumptest::PutU32(&modules, 4 + 16, 0x5F3A1B2C);
  dumptest::PutU32(&modules, 4 + 20, nameAt);
  dumptest::PutU32(&modules, 4 + 76, static_cast<uint32_t>(codeView.size()));
  dumptest::PutU32(&modules, 4 + 80, codeViewAt);
  builder.Stream(4 /* module list */, modules);
  qktest::TempDir dir;
  qktest::WriteBytes(dir / "windows.dmp", builder.Build());

  auto json = qktest::RunQklog({"dump", "show", "--json", Arg(dir / "windows.dmp")});
  nlohmann::json module = ModuleNamed(nlohmann::json::parse(json.out), "QK_Log.dll");
  EXPECT_EQ(module["code_id"], "5F3A1B2C188000");
  EXPECT_EQ(module["debug_id"], "5A9832E5287D4A0B8BC8FC8AD1DE66E72");
  EXPECT_EQ(module["debug_file"], "QK_Log.pdb");
  auto text = qktest::RunQklog({"dump", "show", Arg(dir / "windows.dmp")});
  EXPECT_NE(text.out.find("  QK_Log.dll  code id 5F3A1B2C188000  debug id 5A9832E5287D4A0B8BC8FC8AD1DE66E72 (QK_Log.pdb)\n"),
            std::string::npos)
      << text.out;
}

}  // namespace
