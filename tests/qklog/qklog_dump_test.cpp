// qklog dump show and dump list on the real dumps the fault host left under
// Wine (tests/dump/make_fault_dumps.sh), natively and as qklog.exe: the
// walked stack with its names, the join with the process log, the JSON form,
// and damaged dumps.
// Then the real dumps other writers made (../shared/dumps): x86, padded
// lists, macOS, a fast fail, a damaged one.
// Also covers dump_show.cpp, dump_list.cpp, dump_json.cpp, dump_log_join.cpp, dump_file.cpp
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "dump/dump_bytes.h"
#include "log/log_bytes.h"
#include "qklog/run_program.h"
#include "support/log_text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* const kKinds[] = {"null_write", "unmapped_read", "divide_by_zero", "illegal_instruction"};
const char* const kExceptionNames[] = {"EXCEPTION_ACCESS_VIOLATION", "EXCEPTION_ACCESS_VIOLATION",
                                       "EXCEPTION_INT_DIVIDE_BY_ZERO", "EXCEPTION_ILLEGAL_INSTRUCTION"};

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);  // the host's records are ASCII
  return out;
}

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of a section of `dump show`'s text: those after `title`, up to
// the next line that does not start with two blanks.
std::vector<std::string> Section(const std::string& text, const std::string& title) {
  std::vector<std::string> lines = OutputLines(text), section;
  bool inside = false;
  for (const std::string& line : lines) {
    if (inside && line.compare(0, 2, "  ") != 0) break;
    if (inside) section.push_back(line.substr(2));
    if (line.compare(0, title.size(), title) == 0) inside = true;
  }
  return section;
}

// The log records of the faulting thread, read from the log file itself (the
// oracle the join is checked against): the last 20, as record lines.
std::vector<std::string> LastRecordsOfThread(const std::string& kind, const std::string& thread, size_t count) {
  std::vector<std::string> records;
  for (const std::wstring& line : qktest::Lines(qktest::ReadLogText(dumptest::FaultDumpFolder(kind) / "Log" / "Log.txt"))) {
    std::string text = Utf8(line);
    if (text.find("#[" + thread + "]  ") != std::string::npos) records.push_back(text);
  }
  if (records.size() > count) records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(count));
  return records;
}

using qktest::Arg;

class DumpShow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* kind : kKinds) {
      ASSERT_FALSE(dumptest::FaultDump(kind).empty())
          << "no real dump in " << dumptest::FaultDumpsRoot() << ": the cross build's make_fault_dumps test makes them";
    }
  }
};

TEST_F(DumpShow, WalksInnerMiddleOuterAndJoinsTheLog) {
  for (size_t k = 0; k < 4; ++k) {
    const std::string kind = kKinds[k];
    SCOPED_TRACE(kind);
    fs::path dump = dumptest::FaultDump(kind);
    auto result = qktest::RunQklog({"dump", "show", "--modules", Arg(dumptest::FaultDumpFolder(kind)), Arg(dump)});
    ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
    const std::string worker = dumptest::HostValue(kind, "worker_thread");
    EXPECT_NE(result.out.find("exception: " + std::string(kExceptionNames[k])), std::string::npos) << result.out;
    std::vector<std::string> frames = Section(result.out, "faulting thread " + worker + ":");
    ASSERT_GE(frames.size(), 4u) << result.out;
    const char* expected[][2] = {{"fault_host.exe!Inner+0x", "context"},
                                 {"fault_host.exe!Middle+0x", "cfi"},
                                 {"fault_host.exe!Outer+0x", "cfi"}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NE(frames[i].find(expected[i][0]), std::string::npos) << frames[i];
      EXPECT_NE(frames[i].find(std::string(" ") + expected[i][1] + " "), std::string::npos) << frames[i];
    }
    // The join: the fault report's line, the start record, and the records
    // the host wrote last, as the log file holds them.
    EXPECT_NE(result.out.find("fault report: The thread tried"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("log: Log.txt"), std::string::npos) << result.out;
    std::vector<std::string> threadRecords = Section(result.out, "last records of thread " + worker + ":");
    std::vector<std::string> oracle = LastRecordsOfThread(kind, worker, 20);
    ASSERT_EQ(oracle.size(), 20u);
    EXPECT_EQ(threadRecords, oracle);
    EXPECT_NE(threadRecords.back().find("worker record 25"), std::string::npos);
    EXPECT_NE(threadRecords.front().find("worker record 6"), std::string::npos);
    std::vector<std::string> processRecords = Section(result.out, "last records of the process:");
    ASSERT_EQ(processRecords.size(), 20u);
    EXPECT_NE(processRecords[0].find("main record"), std::string::npos) << processRecords[0];
    std::vector<std::string> banner = Section(result.out, "banner:");
    ASSERT_FALSE(banner.empty());
    EXPECT_NE(banner.back().find("QKLog Init MCF Version"), std::string::npos) << banner.back();
  }
}

TEST_F(DumpShow, JsonFollowsMinidumpStackwalkNames) {
  const std::string kind = "null_write";
  auto result = qktest::RunQklog(
      {"dump", "show", "--json", "--modules", Arg(dumptest::FaultDumpFolder(kind)), Arg(dumptest::FaultDump(kind))});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  nlohmann::json doc = nlohmann::json::parse(result.out);
  EXPECT_EQ(doc["crash_info"]["type"], "EXCEPTION_ACCESS_VIOLATION_WRITE");
  EXPECT_EQ(doc["crash_info"]["address"], "0x0");
  EXPECT_EQ(doc["system_info"]["cpu_arch"], "amd64");
  EXPECT_EQ(doc["system_info"]["os"], "Windows NT");
  ASSERT_TRUE(doc["pid"].is_number());
  EXPECT_EQ(doc["thread_count"], doc["threads"].size());
  int crashing = doc["crash_info"]["crashing_thread"];
  const nlohmann::json& thread = doc["threads"][crashing];
  EXPECT_EQ(std::to_string(thread["thread_id"].get<uint32_t>()), dumptest::HostValue(kind, "worker_thread"));
  const nlohmann::json& frames = thread["frames"];
  ASSERT_GE(frames.size(), 3u);
  const char* names[] = {"Inner", "Middle", "Outer"};
  const char* trust[] = {"context", "cfi", "cfi"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i]["frame"], i);
    EXPECT_EQ(frames[i]["function"], names[i]);
    EXPECT_EQ(frames[i]["trust"], trust[i]);
    EXPECT_EQ(frames[i]["module"], "fault_host.exe");
    EXPECT_EQ(frames[i]["module_offset"].get<std::string>().substr(0, 2), "0x");
    EXPECT_EQ(frames[i]["offset"].get<std::string>().substr(0, 2), "0x");
  }
  bool hostListed = false;
  for (const nlohmann::json& module : doc["modules"]) {
    hostListed |= module["filename"] == "fault_host.exe";
    EXPECT_LT(std::stoull(module["base_addr"].get<std::string>(), nullptr, 16),
              std::stoull(module["end_addr"].get<std::string>(), nullptr, 16));
  }
  EXPECT_TRUE(hostListed);
  std::vector<std::string> records = doc["log"]["thread_records"];
  EXPECT_EQ(records, LastRecordsOfThread(kind, dumptest::HostValue(kind, "worker_thread"), 20));
  EXPECT_EQ(doc["log"]["process_records"].size(), 20u);
  EXPECT_TRUE(doc["problems"].empty());
}

TEST_F(DumpShow, WithoutModuleFilesFramesAreScannedAndAllThreadsShown) {
  const std::string kind = "divide_by_zero";
  auto result = qktest::RunQklog({"dump", "show", "--all-threads", Arg(dumptest::FaultDump(kind))});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> frames = Section(result.out, "faulting thread " + dumptest::HostValue(kind, "worker_thread") + ":");
  ASSERT_GE(frames.size(), 2u);
  EXPECT_NE(frames[0].find("fault_host.exe+0x"), std::string::npos) << frames[0];
  EXPECT_EQ(result.out.find(" cfi "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("thread " + dumptest::HostValue(kind, "main_thread") + ":"), std::string::npos);
}

TEST_F(DumpShow, DumpListGivesOneLinePerDump) {
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(kKinds[k]);
    fs::path dump = dumptest::FaultDump(kKinds[k]);
    auto result = qktest::RunQklog({"dump", "list", Arg(dump.parent_path())});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> lines = OutputLines(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    std::string name = dump.filename().u8string();
    std::string pid = name.substr(name.rfind('_') + 1, name.size() - name.rfind('_') - 5);
    std::string time = name.substr(0, 4) + "-" + name.substr(5, 2) + "-" + name.substr(8, 2) + " " +
                       name.substr(11, 2) + ":" + name.substr(14, 2) + ":" + name.substr(17, 2);
    EXPECT_EQ(lines[0].rfind(time + "  pid " + pid + "  " + kExceptionNames[k] + "  fault_host.exe+0x", 0), 0u)
        << lines[0];
  }
}

TEST_F(DumpShow, DamagedDumpsGiveExitTwoAndAReason) {
  qktest::TempDir dir;
  std::vector<uint8_t> whole = dumptest::ReadFile(dumptest::FaultDump("null_write"));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool partial;  // something is printed before the reason
    const char* reason;
  };
  std::vector<Case> cases = {
      {"empty.dmp", {}, false, "empty file"},
      {"text.dmp", std::vector<uint8_t>(300, 'a'), false, "not a minidump"},
      {"cut.dmp", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)),
       true, "damaged dump"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir / c.name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    auto result = qktest::RunQklog({"dump", "show", Arg(file)});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("dump: ") == 0, c.partial) << result.out;
    if (c.partial) {
      EXPECT_NE(result.out.find("problems:"), std::string::npos);
    }
  }
  // A folder that holds one of them: listed with exit 2.
  auto listed = qktest::RunQklog({"dump", "list", Arg(dir.path())});
  EXPECT_EQ(listed.exitCode, 2);
  EXPECT_NE(listed.out.find("(damaged)"), std::string::npos) << listed.out;
}

// A module file found but refused is named with the reason, and does not
// hide a matching file of the same name in a later --modules folder.
TEST_F(DumpShow, RefusedModuleFileIsNamedAndALaterMatchIsTaken) {
  const std::string kind = "null_write";
  qktest::TempDir stale;
  std::vector<uint8_t> host = dumptest::ReadFile(dumptest::FaultDumpFolder(kind) / "fault_host.exe");
  ASSERT_GT(host.size(), 0x100u);
  uint32_t peAt = host[0x3C] | host[0x3D] << 8 | host[0x3E] << 16 | static_cast<uint32_t>(host[0x3F]) << 24;
  ASSERT_LT(peAt + 12, host.size());
  host[peAt + 8] ^= 0xFF;  // the time stamp of an older build
  qktest::WriteBytes(stale / "fault_host.exe", host);
  const std::string worker = dumptest::HostValue(kind, "worker_thread");
  const fs::path dump = dumptest::FaultDump(kind);

  auto both = qktest::RunQklog({"dump", "show", "--modules", Arg(stale.path()), "--modules",
                                Arg(dumptest::FaultDumpFolder(kind)), Arg(dump)});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  std::vector<std::string> frames = Section(both.out, "faulting thread " + worker + ":");
  ASSERT_GE(frames.size(), 3u) << both.out;
  EXPECT_NE(frames[1].find("cfi      fault_host.exe!Middle+0x"), std::string::npos) << frames[1];
  EXPECT_EQ(both.out.find("module file not taken"), std::string::npos) << both.out;

  auto staleOnly = qktest::RunQklog({"dump", "show", "--modules", Arg(stale.path()), Arg(dump)});
  ASSERT_EQ(staleOnly.exitCode, 0) << staleOnly.err;
  std::vector<std::string> notes = Section(staleOnly.out, "notes:");
  ASSERT_EQ(notes.size(), 1u) << staleOnly.out;
  EXPECT_EQ(notes[0].rfind("module file not taken, its frames found by scanning: fault_host.exe: ", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find("fault_host.exe: time stamp differs from the dump's"), std::string::npos) << notes[0];
  EXPECT_EQ(staleOnly.out.find(" cfi "), std::string::npos) << staleOnly.out;
}

// Memory the writer stored twice (Wine stores 256 bytes around each
// thread's instruction pointer) is noted, and the dump is read with exit 0.
TEST(DumpCommands, RepeatedMemoryIsNotedNotDamage) {
  dumptest::DumpBuilder builder;
  uint32_t context = builder.Data(dumptest::Context(0x401000, 0x10000));
  uint32_t code = builder.Data(std::vector<uint8_t>(256, 0xCC));
  std::vector<uint8_t> threads = dumptest::ThreadList({{7, context}, {8, context}}, 2);
  std::vector<uint8_t> memory = dumptest::MemoryList({{0x400f80, 256, code}, {0x400f80, 256, code}});
  builder.Stream(3, threads);
  builder.Stream(5, memory);
  qktest::TempDir dir;
  qktest::WriteBytes(dir / "idle.dmp", builder.Build());
  auto result = qktest::RunQklog({"dump", "show", Arg(dir / "idle.dmp")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Section(result.out, "notes:"),
            std::vector<std::string>{"1 memory range stored again (same start and size); the first of each is kept"})
      << result.out;
  EXPECT_EQ(result.out.find("problems:"), std::string::npos) << result.out;
}

// The real dumps of other writers, before this reader knew them and now.
// Before: the x86 dump "damaged" (no x86 context) and frameless, the macOS
// dump garbage ("platform 33025", a thread index past the count), the fast
// fail "code 0xc0000409", module handles taken for return addresses, the
// fuzzed shell an empty report with exit 0.
struct RealDumpCase {
  const char* file;
  int exitCode;
  const char* system;     // start of the system line's text
  const char* exception;  // the exception line's text
  const char* frame0;     // the faulting thread's first frame, from its location on
  size_t minFrames;
  const char* note;       // part of a note, "" for none
  const char* problem;    // part of the reason on stderr, "" for none
};

const RealDumpCase kRealDumps[] = {
    {"electron__windows.dmp", 0, "Windows NT 10.0.14393, amd64",
     "EXCEPTION_ACCESS_VIOLATION (0xc0000005): write at 0x0", "electron.exe+0xe8da4", 16, "", ""},
    {"google__write_av_non_canonical.dmp", 0, "Windows NT 10.0.19042, amd64",
     "EXCEPTION_ACCESS_VIOLATION (0xc0000005): read at 0xffffffffffffffff", "crash.exe+0x1331", 10, "", ""},
    {"google__tiny-exe-fastfail.dmp", 0, "Windows NT 10.0.19042, amd64",
     "EXCEPTION_STACK_BUFFER_OVERRUN (0xc0000409): FAST_FAIL_FATAL_APP_EXIT", "tiny.exe+0x1af42", 22, "", ""},
    {"google__minidump2.dmp", 0, "Windows NT 5.1.2600 Service Pack 2, x86",
     "EXCEPTION_ACCESS_VIOLATION (0xc0000005): write at 0x45", "test_app.exe+0x429e", 4,
     "x86 modules carry no unwind tables", ""},
    {"getsentry__crash_macos.dmp", 0, "Mac OS X 10.12.6 16G29, amd64",
     "EXC_BAD_ACCESS (0x1): KERN_INVALID_ADDRESS at 0x45", "crash_macos+0x13a1", 9, "", ""},
    {"rust-minidump__invalid-record-count.dmp", 2, "", "none in the dump", "", 0, "",
     "damaged dump: no thread list stream"},
};

TEST(DumpRealDumps, EachIsReadAsWhatItIs) {
  for (const RealDumpCase& c : kRealDumps) {
    SCOPED_TRACE(c.file);
    fs::path path = dumptest::RealDump(c.file);
    ASSERT_TRUE(fs::exists(path)) << path << ": the real dumps lie in ../shared/dumps beside the checkout";
    auto result = qktest::RunQklog({"dump", "show", "--all-threads", Arg(path)});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (*c.problem != '\0') {
      EXPECT_NE(result.err.find(c.problem), std::string::npos) << result.err;
    } else {
      EXPECT_EQ(result.out.find("problems:"), std::string::npos) << result.out;
    }
    if (*c.system != '\0') {
      EXPECT_NE(result.out.find("system: " + std::string(c.system)), std::string::npos) << result.out;
    }
    EXPECT_NE(result.out.find("exception: " + std::string(c.exception) + "\n"), std::string::npos) << result.out;
    std::vector<std::string> frames;
    for (const std::string& line : OutputLines(result.out)) {
      if (line.rfind("faulting thread ", 0) == 0) frames = Section(result.out, line);
    }
    if (c.minFrames > 0) {
      EXPECT_GE(frames.size(), c.minFrames + 1) << result.out;  // the frames and the reason the walk ended
    }
    if (*c.frame0 != '\0') {
      ASSERT_FALSE(frames.empty()) << result.out;
      EXPECT_EQ(frames[0].substr(frames[0].size() - std::string(c.frame0).size()), c.frame0) << frames[0];
    }
    // A module's base is no return address: no frame at module+0x0.
    EXPECT_EQ(result.out.find("+0x0\n"), std::string::npos) << result.out;
    std::vector<std::string> notes = Section(result.out, "notes:");
    bool noted = false;
    for (const std::string& note : notes) noted |= *c.note != '\0' && note.find(c.note) != std::string::npos;
    EXPECT_EQ(noted, *c.note != '\0') << result.out;
  }
}

TEST(DumpRealDumps, ListedWithOnlyTheDamagedOneSoMarked) {
  qktest::TempDir dir;
  for (const RealDumpCase& c : kRealDumps) fs::copy_file(dumptest::RealDump(c.file), dir / c.file);
  auto result = qktest::RunQklog({"dump", "list", Arg(dir.path())});
  EXPECT_EQ(result.exitCode, 2);
  const char* expected[][2] = {
      {"EXCEPTION_ACCESS_VIOLATION  electron.exe+0xe8da4  electron__windows.dmp", ""},
      {"EXC_BAD_ACCESS / KERN_INVALID_ADDRESS  crash_macos+0x13a1  getsentry__crash_macos.dmp", ""},
      {"EXCEPTION_ACCESS_VIOLATION  test_app.exe+0x429e  google__minidump2.dmp", ""},
      {"EXCEPTION_STACK_BUFFER_OVERRUN / FAST_FAIL_FATAL_APP_EXIT  tiny.exe+0x1af42  google__tiny-exe-fastfail.dmp", ""},
      {"EXCEPTION_ACCESS_VIOLATION  crash.exe+0x1331  google__write_av_non_canonical.dmp", ""},
      {"no exception  -  rust-minidump__invalid-record-count.dmp", "  (damaged)"},
  };
  std::vector<std::string> lines = OutputLines(result.out);
  ASSERT_EQ(lines.size(), 6u) << result.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string tail = std::string(expected[i][0]) + expected[i][1];
    EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), tail.size())), tail) << lines[i];
  }
}

// log cat --json names the dump's process for its part of the log only: a
// process before it and one after it in the same file stay unnamed.
TEST_F(DumpShow, LogCatJsonNamesTheDumpsProcessForItsPartOfTheLog) {
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    const fs::path dump = dumptest::FaultDump(kind);
    auto shown = qktest::RunQklog({"dump", "show", "--json", Arg(dump)});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const nlohmann::json pid = nlohmann::json::parse(shown.out)["pid"];
    ASSERT_TRUE(pid.is_number()) << shown.out;

    qktest::TempDir dir;
    std::vector<uint8_t> real = dumptest::ReadFile(dump.parent_path() / "Log.txt");
    std::vector<uint8_t> log = qktest::LogBytes(
        u"#2020-01-01 00:00:00.000#[77]  >>> QKLog Init MCF Version(Win) : 1 >>>\r\n"
        u"#2020-01-01 00:00:01.000#[77]  an earlier process\r\n");
    log.insert(log.end(), real.begin(), real.end());  // its mark starts a line, as a reopen's does
    std::vector<uint8_t> later = qktest::Utf16Le(
        u"-------------------Your System-------------------\r\nProcessor:\tCPU\r\n"
        u"-------------------------------------------------\r\n\r\n"
        u"#2030-01-01 00:00:00.000#[78]  >>> QKLog Init MCF Version(Win) : 1 >>>\r\n"
        u"#2030-01-01 00:00:01.000#[78]  a later process\r\n");
    log.insert(log.end(), later.begin(), later.end());
    qktest::WriteBytes(dir / "Log.txt", log);

    auto alone = qktest::RunQklog({"log", "cat", "--json", Arg(dump.parent_path() / "Log.txt")});
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    const size_t realEntries = OutputLines(alone.out).size();
    ASSERT_GT(realEntries, 20u);

    for (bool withDump : {false, true}) {
      if (withDump) fs::copy_file(dump, dir / dump.filename());
      auto result = qktest::RunQklog({"log", "cat", "--json", Arg(dir.path())});
      ASSERT_EQ(result.exitCode, 0) << result.err;
      std::vector<std::string> lines = OutputLines(result.out);
      ASSERT_EQ(lines.size(), 2 + realEntries + 3) << result.out;  // banner, start record, record
      for (size_t i = 0; i < lines.size(); ++i) {
        nlohmann::json entry = nlohmann::json::parse(lines[i]);
        bool ofTheDump = withDump && i >= 2 && i < 2 + realEntries;
        EXPECT_EQ(entry["process"], ofTheDump ? pid : nlohmann::json()) << i << ": " << lines[i];
      }
    }
  }
}

// ARM64 dumps as Crashpad writes them on macOS and Windows and as Breakpad's
// older Linux client does (its own layout and CPU id), each with code that
// keeps no frame record in frame 0: frame 0 from the context, its caller from
// the link register, then the frame records, in the JSON schema of the
// x86-64 dumps. Before ARM64 contexts were read these gave no frames at all.
TEST(DumpCommands, Arm64DumpsAreWalkedByLinkRegisterAndFrameRecords) {
  struct Case {
    const char* name;
    uint16_t architecture;
    uint32_t platform;
    bool oldLayout;
    const char* system;     // the system line, up to the processors' count
    const char* exception;  // the exception line's text
  };
  const Case cases[] = {
      {"macOS, Crashpad", 12, 0x8101, false, "system: Mac OS X 13.0.0, arm64", "EXC_BAD_ACCESS (0x1): KERN_INVALID_ADDRESS at 0x10"},
      {"Linux, Breakpad's older client", 0x8003, 0x8201, true, "system: Linux 13.0.0, arm64", "SIGSEGV (signal 11)"},
      {"Windows", 12, 2, false, "system: Windows NT 13.0.0, arm64", "EXCEPTION_ACCESS_VIOLATION (0xc0000005)"},
  };
  constexpr uint64_t kApp = 0x100000000, kLib = 0x180000000, kStack = 0x16fdff000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dumptest::DumpBuilder builder;
    std::vector<uint8_t> system = dumptest::SystemInfo(c.architecture, c.platform);
    dumptest::PutU32(&system, 8, 13);
    builder.Stream(7, system);
    std::vector<uint8_t> stack(0x100, 0);
    dumptest::PutU64(&stack, 0x40, kStack + 0x80);  // the caller's frame record: its caller's record,
    dumptest::PutU64(&stack, 0x48, kApp + 0x2024);  // and the return address
    dumptest::PutU64(&stack, 0x80, 0);
    dumptest::PutU64(&stack, 0x88, 0);
    // A memmove-like leaf in the library: its return address is still in x30.
    std::vector<uint8_t> context = dumptest::Arm64Context(kLib + 0x305c, kStack + 0x20, kStack + 0x40, kApp + 0x1010,
                                                          c.oldLayout);
    uint32_t contextAt = builder.Data(context), stackAt = builder.Data(stack);
    std::vector<uint8_t> threads = dumptest::ThreadList({{0x103, contextAt}}, 1, static_cast<uint32_t>(context.size()));
    dumptest::SetThreadStack(&threads, 0, kStack, static_cast<uint32_t>(stack.size()), stackAt);
    builder.Stream(3, threads);
    uint32_t app = builder.Text("/Applications/App.app/Contents/MacOS/App");
    uint32_t lib = builder.Text("/usr/lib/system/libsystem_platform.dylib");
    builder.Stream(4, dumptest::ModuleList({{kApp, 0x10000, app}, {kLib, 0x10000, lib}}));
    // macOS: EXC_BAD_ACCESS with KERN_INVALID_ADDRESS; Linux: SIGSEGV; Windows: an access violation.
    uint32_t code = c.platform == 0x8101 ? 1 : c.platform == 0x8201 ? 11 : 0xC0000005;
    std::vector<uint8_t> exception = dumptest::ExceptionStream(0x103, code, 0x10, static_cast<uint32_t>(context.size()),
                                                               contextAt);
    if (c.platform == 0x8101) dumptest::PutU32(&exception, 12, 1);
    builder.Stream(6, exception);
    qktest::TempDir dir;
    qktest::WriteBytes(dir / "arm64.dmp", builder.Build());

    auto text = qktest::RunQklog({"dump", "show", Arg(dir / "arm64.dmp")});
    ASSERT_EQ(text.exitCode, 0) << text.err << text.out;
    // No CPUID on ARM64: the line ends with the processors' count.
    EXPECT_NE(text.out.find(std::string(c.system) + ", 0 processors\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("exception: " + std::string(c.exception)), std::string::npos) << text.out;
    std::vector<std::string> frames = Section(text.out, "faulting thread 259:");
    const std::vector<std::string> expected = {
        "  0  0x000000018000305c  context  libsystem_platform.dylib+0x305c",
        "  1  0x0000000100001010  frame_pointer  App+0x1010",
        "  2  0x0000000100002024  frame_pointer  App+0x2024",
        "(end of the stack (return address 0))"};
    EXPECT_EQ(frames, expected) << text.out;
    std::vector<std::string> notes = Section(text.out, "notes:");
    ASSERT_EQ(notes.size(), 1u) << text.out;
    EXPECT_EQ(notes[0].rfind("ARM64 unwind tables are not read", 0), 0u) << notes[0];

    auto json = qktest::RunQklog({"dump", "show", "--json", Arg(dir / "arm64.dmp")});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["system_info"]["cpu_arch"], "arm64");
    EXPECT_EQ(doc["crash_info"]["crashing_thread"], 0);
    const nlohmann::json& walked = doc["threads"][0]["frames"];
    ASSERT_EQ(walked.size(), 3u) << json.out;
    const char* trust[] = {"context", "frame_pointer", "frame_pointer"};
    const char* modules[] = {"libsystem_platform.dylib", "App", "App"};
    const char* offsets[] = {"0x305c", "0x1010", "0x2024"};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(walked[i]["trust"], trust[i]);
      EXPECT_EQ(walked[i]["module"], modules[i]);
      EXPECT_EQ(walked[i]["module_offset"], offsets[i]);
    }
    EXPECT_TRUE(doc["problems"].empty());
  }
}

TEST(DumpCommands, HelpAndUsage) {
  for (const char* command : {"show", "list"}) {
    auto help = qktest::RunQklog({"dump", command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: qklog dump ") + command, 0), 0u) << help.out;
    auto bare = qktest::RunQklog({"dump", command});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_NE(bare.err.find("qklog: dump " + std::string(command)), std::string::npos) << bare.err;
  }
  auto missing = qktest::RunQklog({"dump", "show", "no-such.dmp"});
  EXPECT_EQ(missing.exitCode, 2);
  qktest::TempDir empty;
  EXPECT_EQ(qktest::RunQklog({"dump", "list", Arg(empty.path())}).exitCode, 1);
}

}  // namespace
