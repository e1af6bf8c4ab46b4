// Every way the fault host dies leaves a dump that qklog reads: the runs of
// tests/dump/make_fault_dumps.sh, one per kind, most with
// QKInstallFaultHandlers. For each: dump show reads the dump with exit 0 and
// the right exception, the faulting thread's frames run through the host's
// functions in order, the fault report has its lines, the process log its
// last record (with the handlers only), and the host ended within its bound
// the way it would have without the handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "dump/dump_bytes.h"
#include "qklog/run_program.h"
#include "support/log_text.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The frame lines of `dump show` under "faulting thread <id>:".
std::vector<std::string> FaultingFrames(const std::string& out, const std::string& thread) {
  std::vector<std::string> frames;
  bool inside = false;
  for (const std::string& line : Lines(out)) {
    if (inside && line.compare(0, 2, "  ") != 0) break;
    if (inside) frames.push_back(line);
    if (line == "faulting thread " + thread + ":") inside = true;
  }
  return frames;
}

// Whether the host functions appear in the frames in this order (other
// frames between them).
bool InOrder(const std::vector<std::string>& frames, const std::vector<std::string>& functions) {
  size_t next = 0;
  for (const std::string& frame : frames) {
    if (next < functions.size() && frame.find("fault_host.exe!" + functions[next] + "+") != std::string::npos)
      ++next;
  }
  return next == functions.size();
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

const char kAccessViolation[] = "EXCEPTION_ACCESS_VIOLATION (0xc0000005)";
const char kAccessText[] = "The thread tried to read from or write to a virtual address";
const std::vector<std::string> kInnerChain = {"Inner", "Middle", "Outer"};

struct Case {
  const char* kind;
  const char* exception;   // in dump show's "exception: " line
  std::vector<std::string> functions;  // innermost first
  int reportLines;         // each with this text
  const char* reportText;
  const char* lastRecord;  // "QK_Log::Fault <this> (0x"; null: no such record
  int hostStatus;          // -1: not checked (the system's status for the fault)
};

const Case kCases[] = {
    {"null_write", kAccessViolation, kInnerChain, 1, kAccessText, nullptr, -1},
    {"null_write_installed", kAccessViolation, kInnerChain, 1, kAccessText, "EXCEPTION_ACCESS_VIOLATION", -1},
    {"unmapped_read_installed", kAccessViolation, kInnerChain, 1, kAccessText, "EXCEPTION_ACCESS_VIOLATION", -1},
    {"divide_by_zero_installed", "EXCEPTION_INT_DIVIDE_BY_ZERO (0xc0000094)", kInnerChain, 1,
     "The thread tried to divide an integer value", "EXCEPTION_INT_DIVIDE_BY_ZERO", -1},
    {"illegal_instruction_installed", "EXCEPTION_ILLEGAL_INSTRUCTION (0xc000001d)", kInnerChain, 1,
     "The thread tried to execute an invalid instruction", "EXCEPTION_ILLEGAL_INSTRUCTION", -1},
    // Under Wine the thread alone ends and the host goes on (it returns 1).
    {"stack_overflow", "EXCEPTION_STACK_OVERFLOW (0xc00000fd)",
     {"Recurse", "Recurse", "Recurse", "Recurse", "Middle", "Outer"}, 1, "The thread used up its stack.",
     "stack overflow", 1},
    // MinGW's throw reaches the filter with its own code and the thrower's
    // context; std::terminate then aborts (status 3) and adds nothing.
    {"uncaught_exception", "0x20474343", kInnerChain, 1, "Unknow code .", "C++ exception", 3},
    // abort() ends a MinGW program with status 3; a pure virtual call ends
    // in abort() too.
    {"abort", "0x40000015", kInnerChain, 1, "Unknow code .", "abort", 3},
    {"pure_virtual", "0x40000015", kInnerChain, 1, "Unknow code .", "abort", 3},
    // Ended by the raise of 0xC0000417, as Wine's runtime ends it.
    {"invalid_parameter", "0xc0000417", kInnerChain, 1, "Unknow code .", "invalid parameter", 0x17},
    {"busy_log", kAccessViolation, kInnerChain, 1, kAccessText, "EXCEPTION_ACCESS_VIOLATION", -1},
    // Two threads at once, with and without the handlers: one whole dump,
    // both lines.
    {"two_threads", kAccessViolation, kInnerChain, 2, kAccessText, nullptr, -1},
    {"two_threads_installed", kAccessViolation, kInnerChain, 2, kAccessText, "EXCEPTION_ACCESS_VIOLATION", -1},
};

TEST(FaultKinds, EachLeavesADumpItsReportLinesAndItsLastRecord) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    const fs::path folder = dumptest::FaultDumpFolder(c.kind);
    const fs::path dump = dumptest::FaultDump(c.kind);
    ASSERT_FALSE(dump.empty()) << "no dump in " << folder << ": the cross build's make_fault_dumps test makes them";

    // The host ended by itself, as it would have without the handlers.
    int status = std::stoi(ReadText(folder / "host.status"));
    EXPECT_NE(status, 124) << "the host was stopped by its time bound";
    if (c.hostStatus >= 0) {
      EXPECT_EQ(status, c.hostStatus);
    }

    // Wine's own DLLs carry the unwind data to walk through the C runtime.
    auto shown = qktest::RunQklog({"dump", "show", "--modules", qktest::Arg(folder), "--modules",
                                   "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", qktest::Arg(dump)});
    ASSERT_EQ(shown.exitCode, 0) << shown.err << shown.out;
    EXPECT_EQ(shown.out.find("problems:"), std::string::npos) << shown.out;
    std::string exceptionLine;
    for (const std::string& line : Lines(shown.out)) {
      if (line.compare(0, 11, "exception: ") == 0) exceptionLine = line;
    }
    EXPECT_NE(exceptionLine.find(c.exception), std::string::npos) << exceptionLine;

    // The faulting thread is the worker (for two threads: either of them).
    std::string thread = dumptest::HostValue(c.kind, "worker_thread");
    std::vector<std::string> frames = FaultingFrames(shown.out, thread);
    const std::string twin = dumptest::HostValue(c.kind, "twin_thread");
    if (frames.empty() && !twin.empty()) {
      thread = twin;
      frames = FaultingFrames(shown.out, thread);
    }
    ASSERT_FALSE(frames.empty()) << shown.out;
    EXPECT_TRUE(InOrder(frames, c.functions)) << shown.out;

    std::vector<std::string> report = Lines(ReadText(folder / "Log" / "FaultReport.txt"));
    ASSERT_EQ(report.size(), static_cast<size_t>(c.reportLines)) << ReadText(folder / "Log" / "FaultReport.txt");
    for (const std::string& line : report) EXPECT_EQ(line.rfind(c.reportText, 0), 0u) << line;

    std::vector<std::string> lastRecords;
    for (const std::wstring& line : qktest::Lines(qktest::ReadLogText(folder / "Log" / "Log.txt"))) {
      std::string message = Narrow(qktest::MessageOf(line));
      if (message.rfind("QK_Log::Fault ", 0) == 0) lastRecords.push_back(message);
    }
    if (c.lastRecord == nullptr) {
      EXPECT_TRUE(lastRecords.empty()) << lastRecords.front();
      continue;
    }
    ASSERT_EQ(lastRecords.size(), static_cast<size_t>(c.reportLines));
    const std::string& first = lastRecords.front();
    EXPECT_EQ(first.rfind(std::string("QK_Log::Fault ") + c.lastRecord + " (0x", 0), 0u) << first;
    EXPECT_NE(first.find(" on thread " + thread + "; dump: "), std::string::npos) << first;
    EXPECT_NE(first.find(dump.filename().u8string()), std::string::npos) << first;
  }
}

// The second of two faults keeps the first one's dump and says so.
TEST(FaultKinds, ALaterFaultNamesTheFirstFaultsDump) {
  const fs::path folder = dumptest::FaultDumpFolder("two_threads_installed");
  std::vector<std::string> records;
  for (const std::wstring& line : qktest::Lines(qktest::ReadLogText(folder / "Log" / "Log.txt"))) {
    std::string message = Narrow(qktest::MessageOf(line));
    if (message.rfind("QK_Log::Fault ", 0) == 0) records.push_back(message);
  }
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].find("; dump: "), std::string::npos) << records[0];
  EXPECT_NE(records[1].find("; dump of an earlier fault: "), std::string::npos) << records[1];
  EXPECT_NE(records[0].substr(records[0].find(" on thread ")), records[1].substr(records[1].find(" on thread ")));
}

}  // namespace
